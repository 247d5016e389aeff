#pragma once
// Everything of the utility library at once.
#include <mycpp/datetime.h>
#include <mycpp/myConfig.h>
#include <mycpp/myDeque.h>
#include <mycpp/myFile.h>
#include <mycpp/myGlobal.h>
#include <mycpp/myLock.h>
#include <mycpp/mySerialize.h>
#include <mycpp/myStartup.h>
#include <mycpp/myString.h>
#include <mycpp/myThread.h>
#include <mycpp/myTimer.h>
#include <mycpp/noncopyable.h>
#include <mycpp/singleton.h>
