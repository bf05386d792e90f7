import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvella

// The root view: the theme, the navigation stack that follows the router, and the one host of
// transient messages. The host executable shows the window once this is complete.
ApplicationWindow {
    id: window

    // Hidden until the host has placed it: the host owns the window's title and geometry.
    visible: false

    // Follows the system's light/dark preference; screens of the dark look set their own colours.
    Material.theme: AppTheme.current.materialTheme
    Material.primary: AppTheme.current.primary
    Material.accent: AppTheme.current.primary
    Material.background: AppTheme.current.pageBackground
    color: AppTheme.current.pageBackground
    Behavior on color { ColorAnimation { duration: AppTheme.switchDuration } }

    function screenUrl(screen) {
        return Qt.resolvedUrl(screen + ".qml")
    }

    StackView {
        id: stack
        anchors.fill: parent

        Connections {
            target: AppScope.router
            function onReplaced(screen, args) {
                stack.clear(StackView.Immediate)
                stack.push(window.screenUrl(screen), args, StackView.Immediate)
            }
            function onPushed(screen, args) {
                stack.push(window.screenUrl(screen), args)
            }
            function onPopped() {
                stack.pop()
            }
        }

        Component.onCompleted: {
            const initial = AppScope.router.currentMatch()
            stack.push(window.screenUrl(initial.screen), initial.arguments, StackView.Immediate)
        }
    }

    TransientMessageHost {
        messages: AppScope.messages
    }
}
