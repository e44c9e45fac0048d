#pragma once

#include <QString>

class QWidget;

// Tells the person that nothing on the desktop opened what they asked for
// (a folder, a file, a web page) and where to find it themselves: an alert
// over `from` whose second button copies that place.
namespace UnopenedAlert {

enum class Place { location, address }; // a local path, a web address

struct Content {
    QString title;
    QString message;
    QString place; // what the copy button copies, as shown
    Place kind = Place::location;
};

// The alert is "<name>-unanswered", its buttons "<name>-copy-location" and
// "<name>-ok". It deletes itself once closed.
void show(QWidget* from, const QString& name, const Content& content);

} // namespace UnopenedAlert
