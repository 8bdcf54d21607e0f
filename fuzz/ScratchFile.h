#pragma once

#include <string>
#include <string_view>

// A file in a private temporary folder, for decoders that only read from a
// path. The folder and the file are removed with the object.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return path_; }
    // Replaces the file's content; aborts when that fails, since every later
    // verdict would be about the wrong bytes.
    void Write(std::string_view bytes) const;

private:
    std::string folder_;
    std::string path_;
};
