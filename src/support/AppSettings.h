#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// The user's settings, kept in config.ini in the program's folder: loaded once
// at start-up, then rewritten whole after every change. Texts are UTF-8 here;
// the file holds them in the narrow code page (or in UTF-8 when it starts with
// a UTF-8 byte-order mark).
struct AppSettings {
    // NormalSetting/Base-AutoRun: 1 starts the program at log-in.
    std::int32_t AutoRun = 0;
    // NormalSetting/Base-AutoUpdate: stored only.
    std::int32_t AutoUpdate = 0;
    // NormalSetting/DeleteOrigin: stored only.
    std::int32_t DeleteOrigin = 0;
    // NormalSetting/ComSleep-UnSleep: 1 keeps the PC awake while conversions run.
    std::int32_t ComSleepUnSleep = 0;
    // VideoSetting/ConvertedNotify: stored only.
    std::int32_t ConvertedNotify = 0;
    // NormalSetting/DefaultIP: read but never used; every save writes CurrentIP.
    std::string DefaultIP;
    // NormalSetting/ExitWndType: the close button asks (1), hides (2) or quits (3).
    std::int32_t ExitWndType = 0;
    // VideoSetting/VideoConvert-Ratio: 1 converts to 1080P, anything else to 2K.
    std::int32_t VideoConvertRatio = 0;
    // VideoSetting/ConvertPath: the folder conversions are written to.
    std::string ConvertPath;
};

// Process-wide texts filled in by the start-up code and the address picker.
struct AppGlobals {
    std::string CurrentIP;     // the LAN service's address; saved as DefaultIP
    std::string ConvertedDir;  // output folder fixed at start-up (ResolveOutputFolders)
    std::string DownloadDir;   // where update installers are downloaded
};

// The process-wide record. Integer settings are read and written here
// directly, on the user-interface thread; ConvertPath is changed only with
// SetConvertPath, and threads other than that one use the accessors below.
AppSettings& Settings();

// Reads config.ini into the record; a missing file is created with the
// first-run values. When the file asks for it (Base-AutoRun 1), the autostart
// entry is written. Something in its place that cannot be read (a folder, a
// file without read permission) is left alone and the first-run values are
// used. Returns what could not be done, one text per problem, for the caller
// to log; whatever happens, the record holds usable values.
std::vector<std::string> LoadSettings();

// Writes every setting of the record, with CurrentIP as DefaultIP, into
// config.ini, keeping what else the file holds. A text that the file's code
// page cannot represent is not written (the file keeps its old value) and
// makes the call fail. A file that exists but cannot be read is never
// overwritten. On failure `error` says why.
bool SaveSettings(std::string* error = nullptr);

// Called once right after LoadSettings: ConvertedDir becomes ConvertPath, or
// <program folder>/appData/converted/ (created when missing) when ConvertPath
// is empty; DownloadDir becomes <program folder>/appData/download/ (not
// created). Later changes of ConvertPath do not move ConvertedDir. On failure
// to create the folder `error` says why; the paths are set anyway.
bool ResolveOutputFolders(std::string* error = nullptr);

// The user's choice of output folder: ConvertPath becomes `path` and is
// saved, unless config.ini could not keep it as it is (longer than its 199
// characters, or not writable in the file's code page); then ConvertPath
// stays as it was and `error` says why.
bool ChangeConvertPath(const std::string& path, std::string* error = nullptr);

// Copies of the texts, safe to call from any thread.
std::string GetConvertPath();
void SetConvertPath(const std::string& path);
std::string GetCurrentIP();
void SetCurrentIP(const std::string& ip);
std::string GetConvertedDir();
std::string GetDownloadDir();
AppGlobals GetAppGlobals();

// The settings file: <program folder>/config.ini.
std::string SettingsFilePath();

}  // namespace support
