#pragma once
// The records the chat window keeps in its item models, as Qt variants.
// Included by the chat window's own sources only.
#include <QMetaType>

#include "YnImRecords.h"

typedef std::shared_ptr<_YnImLiveCourse> SharedYnImLiveCoursePtr;

Q_DECLARE_METATYPE(SharedIMTroopMemberPtr)
Q_DECLARE_METATYPE(SharedYnImLiveCourseArrayPtr)
Q_DECLARE_METATYPE(SharedYnImLiveCoursePtr)
