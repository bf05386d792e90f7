import QtQuick
import Corvella
import QtQuick.Controls

// Placeholder page of the home screen's "我" tab until the profile screen lands here.
HomePagePlaceholder {
    title: "我"
}
