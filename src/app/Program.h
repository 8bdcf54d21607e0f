#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ConService/Service.h"
#include "app/FileStatusManager.h"
#include "app/MainPanelModel.h"
#include "messages/Mailbox.h"
#include "update/UpdateCheckWorker.h"

namespace app {

// The program's composition, shared by the window and the headless front
// ends: the start-up sequence, who owns what, and the shutdown in reverse.
//
// Start-up: settings, working folders, log purge and log writer, the LAN
// service on its address with the file-status listener, the published
// catalogue from file_root, then the main panel's core (conversion list and
// library). Shutdown: the panel's core (conversions stop, lists are
// written), the address switch, the service (descriptor files rewritten),
// the keep-awake state, and the log writer last, once it has written every
// line the others left.
//
// Nothing here waits on the UI thread for a socket or a thread: the service's
// threads report through serviceReady, an address switch through ipChanged.
class Program : public QObject {
    Q_OBJECT
public:
    // `mainWindow` receives the file-status messages; it must outlive this.
    explicit Program(QObject* mainWindow);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    struct StartReport {
        std::string address;  // "" when the machine has no IPv4 address
        bool started = false;
        int descriptorsLoaded = 0;
        // The data home or one of its folders cannot be written: the
        // service is then not started, rather than offer phones entries
        // it cannot serve.
        std::string folderProblem;
        // Lines of config.ini that were not taken (also in the log).
        std::vector<std::string> settingsProblems;
        // What the user must be told: unreadable files set aside, a data
        // home that cannot be written (also in the log).
        std::vector<std::string> problems;
    };
    // The whole start-up sequence. `ip` chooses the service's address; empty
    // means the first adapter address.
    StartReport Start(const std::string& ip);

    // Moves the service to another address on a worker thread; ipChanged
    // tells the outcome. A request made while one runs replaces any other
    // still waiting and runs after it. Nothing happens before Start.
    // CurrentIP shows the requested address at once and, once the switch
    // ended, the address the service runs on. Logged as the main panel's.
    void ChangeIp(const std::string& address);

    // Asks the update service on a worker thread; updateChecked tells the
    // outcome. False while a check runs.
    bool CheckForUpdate();

    conservice::Service& service() { return *service_; }
    MainPanelModel& panel() { return *panel_; }

signals:
    // Both service threads have reported on their sockets since the last
    // start; `flags` is the service's flags word then, and `why` names each
    // port that could not be bound and the reason ("" when both listen).
    // A thread that could not bind tries again every few seconds: when it
    // binds, this comes again with its flag set.
    void serviceReady(const QString& address, quint32 flags, const QString& why);
    // For the window: a start found a port taken (`up` false, `text` the
    // ports and reasons), or the service came up after such a report (`up`
    // true, `text` the address).
    void serviceNotice(bool up, const QString& text);
    void ipChanged(const QString& address, bool started);
    // An update check ended: an installer offered (its version and address),
    // nothing offered, or a failure whose cause is `why` (already logged).
    void updateChecked(bool offered, const QString& version, const QString& url,
                       const QString& why);

private:
    // Starts and ends the log writer; the first member, so the last to go.
    class LogWriterLifetime {
    public:
        LogWriterLifetime() = default;
        ~LogWriterLifetime();
        void Start();

    private:
        bool started_ = false;
    };

    static std::string CreateWorkingFolders();
    bool StartService(const std::string& address);
    // Loads file_root into the service; adds the user's lines to `problems`.
    int LoadCatalogue(std::vector<std::string>* problems);
    void OnThreadSetup(std::uint32_t runningFlag, bool opened, const std::string& address,
                       const std::string& why);
    void StartSwitch(const std::string& address);
    void OnSwitched(const std::string& address, bool started);

    LogWriterLifetime logWriter_;
    // Outcomes of the service threads, the address switch and the update
    // check reach this thread here; it outlives all three.
    messages::Mailbox mailbox_;
    FileStatusManager fileStatus_;
    std::unique_ptr<conservice::Service> service_;
    std::unique_ptr<MainPanelModel> panel_;

    // The threads' reports for the address the service runs on.
    std::string reportsFor_;
    std::uint32_t setupsSeen_ = 0;    // running flags reported
    std::uint32_t setupsOpened_ = 0;  // ... of which opened their sockets
    // Why each thread's socket is not open ("" when it is), and the reason
    // last logged and shown for it, so a thread's retries are told once.
    struct SetupProblem {
        std::string why;
        std::string told;
    };
    SetupProblem udpProblem_;
    SetupProblem httpProblem_;
    std::thread switcher_;  // the address switch; joined before the service goes
    bool switching_ = false;
    std::optional<std::string> queuedAddress_;
    std::unique_ptr<update::UpdateCheckWorker> updates_;  // made on the first check
};

}  // namespace app
