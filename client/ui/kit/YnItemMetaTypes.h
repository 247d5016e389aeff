#pragma once
// Meta-types of the item models' own pointers, declared once so the lists
// of the main window and of the live room can meet in one file.
#include <QMetaType>
#include <QStandardItem>

Q_DECLARE_METATYPE(QStandardItem*)
