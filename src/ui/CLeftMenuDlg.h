#pragma once

#include <QWidget>

class CKbcButton;
class ConvertListArea;
class QButtonGroup;

// The 160-pixel navigation column on the left of the main window: the logo,
// then 飞屏, the conversion list and 设置, exactly one of them selected.
// Picking another item announces its page; presses on the empty band below
// the items reach the main window, which drags itself.
class CLeftMenuDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 160;

    // The item codes, as the main window knows its pages by them.
    static constexpr int kFlyScreen = 1;
    static constexpr int kConvertList = 3;
    static constexpr int kSetting = 4;

    explicit CLeftMenuDlg(QWidget* parent);

    // The code of the selected item (飞屏 at start).
    int Selected() const { return selected_; }
    // While a task converts, the conversion-list item turns its glyph.
    void SetConverting(bool converting);
    bool IsConverting() const { return converting_; }

signals:
    // The user picked an item that was not selected.
    void pageSelected(int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Select(int code);

    CKbcButton* flyScreen_;
    ConvertListArea* convertList_;
    CKbcButton* setting_;
    QButtonGroup* group_;
    int selected_ = kFlyScreen;
    bool converting_ = false;
};
