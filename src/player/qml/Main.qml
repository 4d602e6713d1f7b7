import QtQuick

// The one window of the program. Its size and title come from the
// application configuration through initial properties.
Window {
    id: main
    objectName: "main"
    visible: true
    color: "#05070d"
}
