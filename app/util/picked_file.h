#pragma once

#include <QByteArray>
#include <QString>

// A file the user chose or dropped: its base name and its whole content.
struct PickedFile {
    QString name;
    QByteArray bytes;
};
