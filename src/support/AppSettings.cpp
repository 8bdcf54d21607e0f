/*
 * Keeps the program's settings in one process-wide AppSettings record plus AppGlobals, and moves
 * them to and from config.ini in the data folder. LoadSettings fills the record from the file, or
 * from first-run values when the file is missing, which it then creates, or unreadable.
 * SaveSettings reads the file afresh, overwrites the keys it owns and writes it back; it refuses
 * when the file cannot be read. Text values pass through Decode and Encode and are cut to the
 * limits below. Texts and globals are read and written under g_textMutex.
 */
#include "support/AppSettings.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/AppFolders.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "support/AutoRun.h"
#include "support/IniFile.h"

namespace support {
namespace {

constexpr char kNormal[] = "NormalSetting";
constexpr char kVideo[] = "VideoSetting";

// Longest texts kept from the file, in UTF-16 units (the read buffers of 20
// and 200 characters, less the terminator).
constexpr std::size_t kDefaultIpLimit = 19;
constexpr std::size_t kConvertPathLimit = 199;

std::mutex g_textMutex;  // guards the record's texts and the globals
AppSettings g_settings;
AppGlobals g_globals;
// ConvertPath in the file could not be decoded at load: while the record's
// value stays empty, saves leave the file's bytes alone.
bool g_keepFileConvertPath = false;

std::string InProgramFolder(const std::string& relative) {
    std::string dir = platform::DataHome();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + relative;
}

std::string DefaultConvertedDir() { return InProgramFolder("appData/converted/"); }

std::string CodePageName(const IniFile& ini) {
    return ini.HasByteOrderMark() ? "UTF-8" : platform::NarrowCodePage();
}

// File bytes to UTF-8: a file with a byte-order mark is UTF-8 already,
// anything else is in the narrow code page.
std::optional<std::string> Decode(const IniFile& ini, const std::string& bytes) {
    if (ini.HasByteOrderMark()) {
        return IsValidUtf8(bytes) ? std::optional<std::string>(bytes) : std::nullopt;
    }
    return platform::NarrowToNative(bytes);
}

std::optional<std::string> Encode(const IniFile& ini, const std::string& text) {
    if (ini.HasByteOrderMark()) return text;
    return platform::NativeToNarrow(text);
}

// The first `limit` UTF-16 units of a UTF-8 text, never splitting a character.
std::string CutToUtf16Units(const std::string& text, std::size_t limit) {
    // Lead bytes below 0x80 take 1 byte, below 0xE0 take 2, below 0xF0 take 3, else 4; only 4-byte
    // characters count as two UTF-16 units. Example: "aé𝄞" with limit 3 counts a=1 and é=2, then 𝄞
    // would reach 4, so "aé" is returned.
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const std::size_t needed = length == 4 ? 2 : 1;
        if (units + needed > limit) return text.substr(0, i);
        units += needed;
        i += length;
    }
    return text;
}

// Stores a text setting into the document; false with a problem text when it
// cannot be written as it is.
bool PutText(IniFile& ini, const char* section, const char* key, const std::string& text,
             std::vector<std::string>& problems) {
    // Encode fails on a text the narrow code page cannot hold, and SetString fails on a line
    // break; either way the key keeps its previous value and the problem is collected without
    // stopping the caller.
    const std::optional<std::string> bytes = Encode(ini, text);
    if (!bytes) {
        problems.push_back(std::string(key) + " \"" + text + "\" cannot be written in code page " +
                           CodePageName(ini) + "; config.ini keeps its previous value");
        return false;
    }
    if (!ini.SetString(section, key, *bytes)) {
        problems.push_back(std::string(key) +
                           " holds a line break; config.ini keeps its previous value");
        return false;
    }
    return true;
}

// Reads a text setting ("" when missing), cut to `limit`.
std::string GetText(const IniFile& ini, const char* section, const char* key, std::size_t limit,
                    bool* undecodable, std::vector<std::string>& problems) {
    const std::optional<std::string> bytes = ini.GetString(section, key);
    *undecodable = false;
    if (!bytes) return "";
    const std::optional<std::string> text = Decode(ini, *bytes);
    if (!text) {
        *undecodable = true;
        problems.push_back(std::string(key) + " in config.ini is not valid text in code page " +
                           CodePageName(ini) + "; it is ignored");
        return "";
    }
    return CutToUtf16Units(*text, limit);
}

void ReadFromFile(const IniFile& ini, std::vector<std::string>& problems) {
    AppSettings& s = g_settings;
    // Missing keys fall back to these defaults, which differ from the first-run values for
    // Base-AutoRun (1 here, 0 there) and VideoConvert-Ratio (0 here, 1 there).
    s.AutoRun = ini.GetInt(kNormal, "Base-AutoRun", 1);
    s.AutoUpdate = ini.GetInt(kNormal, "Base-AutoUpdate", 1);
    s.ExitWndType = ini.GetInt(kNormal, "ExitWndType", 1);
    s.ComSleepUnSleep = ini.GetInt(kNormal, "ComSleep-UnSleep", 1);
    // A DefaultIP that cannot be decoded is reported but not remembered; only ConvertPath's
    // failure sets g_keepFileConvertPath.
    bool ignored = false;
    const std::string defaultIp =
        GetText(ini, kNormal, "DefaultIP", kDefaultIpLimit, &ignored, problems);
    s.DeleteOrigin = ini.GetInt(kNormal, "DeleteOrigin", 0);
    s.VideoConvertRatio = ini.GetInt(kVideo, "VideoConvert-Ratio", 0);
    bool undecodable = false;
    const std::string convertPath =
        GetText(ini, kVideo, "ConvertPath", kConvertPathLimit, &undecodable, problems);
    s.ConvertedNotify = ini.GetInt(kVideo, "ConvertedNotify", 1);

    std::lock_guard<std::mutex> lock(g_textMutex);
    s.DefaultIP = defaultIp;
    s.ConvertPath = convertPath;
    g_keepFileConvertPath = undecodable;
}

// The values of a first run, stored into the record and, when `ini` is given,
// into the document in the order a first run writes them.
void ApplyFirstRunValues(IniFile* ini, std::vector<std::string>& problems) {
    AppSettings& s = g_settings;
    // Sets the record field and, when a document is given, the same key, so one list of values
    // serves both a newly created file and a session with an unreadable one.
    auto putInt = [&](const char* section, const char* key, std::int32_t& field, int value) {
        field = value;
        if (ini) ini->SetInt(section, key, value);
    };
    putInt(kNormal, "Base-AutoRun", s.AutoRun, 0);
    putInt(kNormal, "Base-AutoUpdate", s.AutoUpdate, 1);
    putInt(kNormal, "ExitWndType", s.ExitWndType, 1);
    putInt(kNormal, "ComSleep-UnSleep", s.ComSleepUnSleep, 1);
    const std::string defaultIp = "127.0.0.1";
    if (ini) PutText(*ini, kNormal, "DefaultIP", defaultIp, problems);
    putInt(kVideo, "VideoConvert-Ratio", s.VideoConvertRatio, 1);
    const std::string convertPath = DefaultConvertedDir();
    if (ini) PutText(*ini, kVideo, "ConvertPath", convertPath, problems);
    putInt(kVideo, "ConvertedNotify", s.ConvertedNotify, 1);
    putInt(kNormal, "DeleteOrigin", s.DeleteOrigin, 0);

    std::lock_guard<std::mutex> lock(g_textMutex);
    s.DefaultIP = defaultIp;
    s.ConvertPath = convertPath;
    g_keepFileConvertPath = false;
}

}  // namespace

AppSettings& Settings() { return g_settings; }

std::string SettingsFilePath() { return InProgramFolder("config.ini"); }

std::vector<std::string> LoadSettings() {
    std::vector<std::string> problems;
    const std::string path = SettingsFilePath();
    IniFile ini;
    std::string error;
    switch (ReadIniFile(path, &ini, &error)) {
        case FileReadStatus::kMissing: {
            IniFile created;
            ApplyFirstRunValues(&created, problems);
            // A failed write still leaves the first-run values in force for this session.
            if (!WriteIniFile(path, created, &error)) {
                problems.push_back(error + "; the first-run settings are used without a file");
            }
            break;
        }
        case FileReadStatus::kUnreadable:
            // Neither trusted nor overwritten: this session runs on the
            // first-run values, and saves leave the file alone.
            ApplyFirstRunValues(nullptr, problems);
            problems.push_back(error +
                               "; the first-run settings are used and the file is left as "
                               "it is");
            break;
        case FileReadStatus::kRead:
            ReadFromFile(ini, problems);
            if (!ini.HasSection(kNormal) && !ini.HasSection(kVideo)) {
                problems.push_back(path + " holds no settings; the defaults are used");
            }
            // Auto-run is registered on each load from an existing file when enabled; a first run
            // stores AutoRun 0 and registers nothing.
            if (g_settings.AutoRun == 1 && !RegisterAutoRun(&error)) problems.push_back(error);
            break;
    }
    return problems;
}

bool SaveSettings(std::string* error) {
    const std::string path = SettingsFilePath();
    IniFile ini;
    std::string readError;
    // A missing file is not refused: the document stays empty and the write creates the file.
    if (ReadIniFile(path, &ini, &readError) == FileReadStatus::kUnreadable) {
        if (error) *error = readError + "; the settings are not saved";
        return false;
    }

    // The record and current IP are copied under the lock, so the file is built from one snapshot
    // while the write runs unlocked.
    AppSettings s;
    std::string currentIp;
    bool keepFileConvertPath = false;
    {
        std::lock_guard<std::mutex> lock(g_textMutex);
        s = g_settings;
        currentIp = g_globals.CurrentIP;
        // The undecodable ConvertPath stays in the file only while no new path has been set; any
        // non-empty path replaces it.
        keepFileConvertPath = g_keepFileConvertPath && s.ConvertPath.empty();
    }

    std::vector<std::string> problems;
    ini.SetInt(kNormal, "Base-AutoRun", s.AutoRun);
    ini.SetInt(kNormal, "Base-AutoUpdate", s.AutoUpdate);
    ini.SetInt(kNormal, "ExitWndType", s.ExitWndType);
    ini.SetInt(kNormal, "ComSleep-UnSleep", s.ComSleepUnSleep);
    // DefaultIP is written from the current IP in the globals, not from the record's DefaultIP.
    PutText(ini, kNormal, "DefaultIP", currentIp, problems);
    ini.SetInt(kNormal, "DeleteOrigin", s.DeleteOrigin);
    ini.SetInt(kVideo, "VideoConvert-Ratio", s.VideoConvertRatio);
    if (!keepFileConvertPath) PutText(ini, kVideo, "ConvertPath", s.ConvertPath, problems);
    ini.SetInt(kVideo, "ConvertedNotify", s.ConvertedNotify);

    std::string writeError;
    if (!WriteIniFile(path, ini, &writeError)) {
        // A failed write replaces the earlier problems, since nothing of the document reached the
        // file.
        problems.assign(1, writeError + "; the settings are not saved");
    }
    if (problems.empty()) return true;
    if (error) {
        error->clear();
        for (const std::string& problem : problems) {
            *error += (error->empty() ? "" : "; ") + problem;
        }
    }
    return false;
}

bool ChangeConvertPath(const std::string& path, std::string* error) {
    const auto refuse = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // A path is accepted only if cutting it to the limit leaves it whole.
    if (CutToUtf16Units(path, kConvertPathLimit) != path)
        return refuse("the folder's path is longer than " + std::to_string(kConvertPathLimit) +
                      " characters, more than config.ini keeps");
    // The old path is kept so that a failed save can restore it and save again; that second save's
    // outcome is not reported, and the first save's reason is returned.
    const std::string previous = GetConvertPath();
    SetConvertPath(path);
    std::string why;
    if (SaveSettings(&why)) return true;
    // Not written as it is: the folder in use stays the one config.ini holds.
    SetConvertPath(previous);
    SaveSettings();
    return refuse(why);
}

bool ResolveOutputFolders(std::string* error) {
    const std::string convertPath = GetConvertPath();
    std::string convertedDir = convertPath;
    bool ok = true;
    // Folders are created only for the default location; a set path is used as given. After one
    // folder fails, the rest are skipped and that failure's errno is reported.
    if (convertPath.empty()) {
        convertedDir = DefaultConvertedDir();
        for (const char* folder : {"appData", "appData/converted"}) {
            const std::string path = InProgramFolder(folder);
            if (!ok || platform::MakeDirectories(path)) continue;
            ok = false;
            if (error) *error = "cannot create folder " + path + ": " + std::strerror(errno);
        }
    }
    // Both directories are stored together under the lock, even when folder creation failed.
    std::lock_guard<std::mutex> lock(g_textMutex);
    g_globals.ConvertedDir = convertedDir;
    g_globals.DownloadDir = InProgramFolder("appData/download/");
    return ok;
}

std::string GetConvertPath() {
    std::lock_guard<std::mutex> lock(g_textMutex);
    return g_settings.ConvertPath;
}

void SetConvertPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_textMutex);
    g_settings.ConvertPath = path;
}

std::string GetCurrentIP() {
    std::lock_guard<std::mutex> lock(g_textMutex);
    return g_globals.CurrentIP;
}

void SetCurrentIP(const std::string& ip) {
    std::lock_guard<std::mutex> lock(g_textMutex);
    g_globals.CurrentIP = ip;
}

std::string GetConvertedDir() {
    std::lock_guard<std::mutex> lock(g_textMutex);
    return g_globals.ConvertedDir;
}

std::string GetDownloadDir() {
    std::lock_guard<std::mutex> lock(g_textMutex);
    return g_globals.DownloadDir;
}

AppGlobals GetAppGlobals() {
    std::lock_guard<std::mutex> lock(g_textMutex);
    return g_globals;
}

}  // namespace support
