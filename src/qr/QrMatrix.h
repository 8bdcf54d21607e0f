#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace qr {

// The modules of a QR code, without its quiet zone: size() x size(), dark or
// light. Made by libqrencode as 8-bit data at error level M, which keeps an
// address's code small (version 2 or 3) yet readable off a glossy screen.
class QrMatrix {
public:
    // Empty when the text does not fit a QR code or the encoder fails.
    static std::optional<QrMatrix> Encode(std::string_view text);

    int size() const { return size_; }
    // Modules outside the matrix are light: that is the quiet zone.
    bool dark(int x, int y) const;

private:
    QrMatrix(int size, std::vector<bool> modules);

    int size_;
    std::vector<bool> modules_;  // row by row
};

}  // namespace qr
