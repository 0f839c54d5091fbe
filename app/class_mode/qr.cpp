/*
 * Turns text into a square matrix of dark and light modules through libqrencode, copying the
 * modules out so that callers never hold the library's memory.
 */
#include "app/class_mode/qr.hpp"

#include <qrencode.h>

#include <string>

namespace class_mode {

QrMatrix qr_matrix(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const std::string bytes(text);
    // Version 0 lets the library pick the smallest code that holds the bytes.
    QRcode* code = QRcode_encodeData(static_cast<int>(bytes.size()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                                     QR_ECLEVEL_M);
    if (code == nullptr) {
        return {};
    }
    QrMatrix m;
    m.size = code->width;
    const std::size_t n = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
    m.dark.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        m.dark[i] = static_cast<std::uint8_t>(code->data[i] & 1u); // bit 0: dark
    }
    QRcode_free(code);
    return m;
}

} // namespace class_mode
