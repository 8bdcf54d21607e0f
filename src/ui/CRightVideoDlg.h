#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace app {
class Program;
}
class CIpAddressBox;
class CConvertList;
class CKbcButton;
class COpenPathButton;
class CMenuDlg;
class CMsgBoxDlg;
class CQrCodeDlg;
class CSetContentDlg;
class CVideoWndList;
class QLabel;

// The right-hand part of the main window: the header band (添加, 转码, the
// phones' connection, the browser page's QR code, the address picker,
// minimise and close), the three
// pages (library grid, conversion list, settings) and the bottom bar. It
// draws and forwards: the library, the conversion list and the address
// switch are the core's.
class CRightVideoDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 812;
    static constexpr int kHeight = 630;

    CRightVideoDlg(QWidget* parent, app::Program& program);
    ~CRightVideoDlg() override;

    // 0 library, 1 conversion list, 2 settings.
    void SetPage(int page);
    int page() const { return page_; }

    // Shows the toast of this code (the library's notices).
    void ShowToast(int code);
    CMsgBoxDlg& toast() { return *toast_; }
    CVideoWndList& grid() { return *grid_; }
    CSetContentDlg& settings() { return *settingsPage_; }
    int deviceCount() const { return devices_; }
    CQrCodeDlg& qrCode() { return *qrDialog_; }

signals:
    void minimiseRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectCore();
    void UpdateButtons();
    void OnAdd();
    void OnConvert();
    void OnDelete();
    void OnSelectAll();
    void OnChooseFolder();
    void OnOpenFolder();
    void OpenAddressList();
    void OnAddressPicked(const QString& address);
    void RefreshDevices();
    void ShowCurrentAddress();
    void OpenQrCode();

    app::Program& program_;
    CKbcButton* add_;  // children of this
    CKbcButton* convert_;
    CKbcButton* remove_;
    CKbcButton* selectAll_;
    CKbcButton* minimise_;
    CKbcButton* close_;
    CKbcButton* changeFolder_;
    CKbcButton* clean_;
    CKbcButton* qrButton_;
    COpenPathButton* openFolder_;
    CIpAddressBox* addressBox_;
    QLabel* deviceText_;
    CVideoWndList* grid_;
    CConvertList* conversionList_;
    CSetContentDlg* settingsPage_;
    CMenuDlg* addressList_;  // a popup window of its own, owned by this
    CMsgBoxDlg* toast_;      // a window of its own, owned by this
    CQrCodeDlg* qrDialog_;   // a window of its own, owned by this
    // The phones' count is read while the panel is on screen only.
    QTimer deviceTimer_;
    int devices_ = 0;
    int page_ = 0;
    bool convertible_ = false;  // the library's last word on the selection
};
