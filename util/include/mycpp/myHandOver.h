#pragma once
// Work handed to another thread through Qt's posted-event queue crosses under
// Qt's own lock, a futex that ThreadSanitizer cannot see: every hand-over then
// looks like a race between the poster building the event and the receiver
// reading it. Around the post itself (and nothing else) the poster's accesses
// are left out of the analysis. In other builds this is an empty object.
#if defined(__SANITIZE_THREAD__)
extern "C" {
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}
#endif

namespace mycpp {

struct myHandOver
{
#if defined(__SANITIZE_THREAD__)
    myHandOver()
    {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~myHandOver()
    {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
    myHandOver(const myHandOver&) = delete;
    myHandOver& operator=(const myHandOver&) = delete;
#endif
};

}  // namespace mycpp
