import QtQuick
import Corvella

// One glyph of the bundled Material Icons font, e.g. MaterialIcon { glyph: "\ue0b7" } (chat).
Text {
    id: icon

    property string glyph
    property real size: 24

    FontLoader {
        id: iconFont
        // Loaded from the module's own resources so every machine draws the same glyphs.
        source: Qt.resolvedUrl("assets/fonts/MaterialIcons-Regular.ttf")
    }

    text: glyph
    font.family: iconFont.name
    font.pixelSize: size
    color: DarkPalette.text
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
}
