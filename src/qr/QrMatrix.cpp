#include "qr/QrMatrix.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace qr {
namespace {

struct QrCodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrCodePtr = std::unique_ptr<QRcode, QrCodeFree>;

}  // namespace

QrMatrix::QrMatrix(int size, std::vector<bool> modules)
    : size_(size), modules_(std::move(modules)) {}

std::optional<QrMatrix> QrMatrix::Encode(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // The encoder wants a terminated string and takes the byte count apart:
    // 8-bit data may hold any byte.
    const std::string bytes(text);
    // Version 0: the smallest that holds the data.
    const QrCodePtr code(QRcode_encodeData(static_cast<int>(bytes.size()),
                                           reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                                           QR_ECLEVEL_M));
    if (!code || code->width <= 0) return std::nullopt;
    const int size = code->width;
    std::vector<bool> modules(static_cast<size_t>(size) * static_cast<size_t>(size));
    // Bit 0 of each byte is the module's colour; the others describe its role.
    for (size_t i = 0; i < modules.size(); ++i) modules[i] = (code->data[i] & 1) != 0;
    return QrMatrix(size, std::move(modules));
}

bool QrMatrix::dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return false;
    return modules_[static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x)];
}

}  // namespace qr
