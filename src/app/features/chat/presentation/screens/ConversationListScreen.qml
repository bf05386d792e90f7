import QtQuick
import Corvella
import QtQuick.Controls

// Placeholder page of the home screen's "消息" tab until the conversation list lands here.
HomePagePlaceholder {
    title: "消息"
}
