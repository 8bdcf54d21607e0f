#pragma once

#include <QWidget>

class CKbcButton;

// The settings page of the main panel: the program's version with the
// update check, the conversion quality (1080P or 2K) and whether the PC stays
// awake while conversions run. Every change is saved to config.ini at once;
// there is no OK or Apply step. The values are read from the settings record
// once, when the page is made; only this page changes them.
class CSetContentDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 808;
    static constexpr int kHeight = 526;

    explicit CSetContentDlg(QWidget* parent);

    // Sizes and places the controls; running it again changes nothing.
    void LayoutControls();
    // Shows the settings record's values.
    void LoadValues();

    CKbcButton& checkUpdateButton() { return *checkUpdate_; }
    CKbcButton& quality1080Button() { return *quality1080_; }
    CKbcButton& quality2kButton() { return *quality2k_; }
    CKbcButton& keepAwakeButton() { return *keepAwake_; }

signals:
    // "检测更新" was pressed.
    void checkUpdateRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CKbcButton* MakeChoice(const QString& picture, const QString& caption);
    void OnQuality(CKbcButton* chosen, int ratio);
    void OnKeepAwake();
    void Save();

    CKbcButton* checkUpdate_;  // children of this
    CKbcButton* quality1080_;
    CKbcButton* quality2k_;
    CKbcButton* keepAwake_;
    CKbcButton* shownQuality_ = nullptr;  // the radio button shown selected
};
