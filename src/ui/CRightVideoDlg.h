#pragma once

#include <QWidget>

class CKbcButton;
class CMsgBoxDlg;

// The right-hand part of the main window: the header band with the window's
// minimise and close buttons above the page area, and the toast it shows.
// Presses on its empty parts reach the main window, which drags itself.
class CRightVideoDlg : public QWidget {
    Q_OBJECT
public:
    explicit CRightVideoDlg(QWidget* parent);

    // Shows the toast of this code (the library's notices).
    void ShowToast(int code);
    CMsgBoxDlg& toast() { return *toast_; }

signals:
    void minimiseRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CKbcButton* minimise_;  // children of this
    CKbcButton* close_;
    CMsgBoxDlg* toast_;  // a window of its own, owned by this
};
