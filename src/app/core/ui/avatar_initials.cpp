#include "core/ui/avatar_initials.h"

#include <array>

namespace corvella {

namespace {
constexpr std::array<QRgb, 5> kPalette = {0xFF07C160, 0xFF0F3460, 0xFF533483, 0xFF1A4A8A,
                                          0xFF2D6A4F};
}

QString AvatarInitials::letterOf(const QString &name)
{
    if (name.isEmpty()) {
        return QStringLiteral("?");
    }
    // Cutting at one UTF-16 unit would leave half a surrogate pair for emoji and rare CJK
    // characters, which renders as a replacement box.
    const qsizetype length =
        name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
    // toUpper on the whole first character: some letters (ß) grow to two when upper-cased,
    // which is what a reader expects to see.
    return name.left(length).toUpper();
}

QColor AvatarInitials::colorAt(int index)
{
    const int size = static_cast<int>(kPalette.size());
    return QColor::fromRgba(kPalette[static_cast<std::size_t>(((index % size) + size) % size)]);
}

} // namespace corvella
