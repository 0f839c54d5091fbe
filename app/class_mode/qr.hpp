#pragma once
// The QR code of a join address, as a square of modules the big screen draws: the window as
// filled squares through its canvas, the terminal as half-block characters (two modules a
// cell). The code is made by libqrencode at the medium error-correction level, which still
// reads off a projector with a glare across it; the matrix has no quiet zone, so each drawer
// leaves its own light margin (kQuietModules) around it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace class_mode {

/// Light modules a drawer leaves on each side of the matrix, as scanners expect.
inline constexpr int kQuietModules = 4;

struct QrMatrix {
    int size = 0;                    ///< modules a side; 0 when there is no code
    std::vector<std::uint8_t> dark;  ///< size × size, row by row: 1 dark, 0 light

    bool empty() const { return size == 0; }
    /// Whether the module at column `x`, row `y` is dark; false outside the matrix.
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < size && y < size &&
               dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                    static_cast<std::size_t>(x)] != 0;
    }
};

/// The QR code of `text` as bytes (a join address), or an empty matrix when `text` is empty or
/// too long for a code.
QrMatrix qr_matrix(std::string_view text);

} // namespace class_mode

namespace class_mode {

/// The code of the last address asked for, made again only when the address changes (a
/// drawer asks each frame).
class QrCache {
public:
    const QrMatrix& of(std::string_view text) {
        if (!made_ || text != text_) {
            text_ = std::string(text);
            matrix_ = qr_matrix(text);
            made_ = true;
        }
        return matrix_;
    }

private:
    bool made_ = false;
    std::string text_;
    QrMatrix matrix_;
};

} // namespace class_mode
