import QtQuick
import Corvella
import QtQuick.Controls

// Placeholder page of the home screen's "联系人" tab until the contacts screen lands here.
HomePagePlaceholder {
    title: "联系人"
}
