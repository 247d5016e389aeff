/*
 * Holds the settings side of the log library and the gate that finished streams pass. get() hands
 * out the single instance until its destructor raises g_destroyed; post() drops messages while
 * logging is off and gives the rest to write(). Settings come in through the setters, called
 * directly or from the words command() parses, and the setters run under lock(). setPath() and the
 * destructor take sinkLock() around their work on the file sink. printInfo() and printHelp() show
 * the settings and the options as aligned columns.
 */
#include "logInstance.h"

#include <mycpp/myString.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// Set once the instance is gone, so streams finished later in the static
// teardown are dropped instead of reaching a destroyed object.
std::atomic<bool> g_destroyed{false};

// Table order is the order of the printed names; the bits are those of ILogLibrary::Level.
const struct
{
    int bit;
    const char* name;
} kLevels[] = {{0x01, "DEBUG"}, {0x02, "INFO"},  {0x04, "NOTICE"},
               {0x08, "WARN"},  {0x20, "ERROR"}, {0x40, "FATAL"}};

// Names print in this order, not in bit order: format 12 (0x04 | 0x08) gives "[TIME][LEVEL]".
const struct
{
    int bit;
    const char* name;
} kFormats[] = {{0x04, "TIME"}, {0x01, "FILE"}, {0x02, "LINE"}, {0x08, "LEVEL"}};

// Columns a UTF-8 text takes on a terminal: CJK and other wide characters
// take two, so Chinese labels line up.
int displayWidth(const std::string& text)
{
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned cp = c;
        std::size_t n = 1;
        // The lead byte gives the sequence length and the top bits of the code point. "日" is E6 97
        // A5: 6, then 0x17 and 0x25 shifted in, makes 0x65E5, which lies in the wide range and
        // counts two.
        if (c >= 0xF0) {
            n = 4;
            cp = c & 0x07;
        } else if (c >= 0xE0) {
            n = 3;
            cp = c & 0x0F;
        } else if (c >= 0xC0) {
            n = 2;
            cp = c & 0x1F;
        }
        // The second condition keeps a sequence cut off at the end of the text from being read
        // past its last byte.
        for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        width += (cp >= 0x1100 &&
                  (cp <= 0x115F || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
                   (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
                   (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6)))
                     ? 2
                     : 1;
        i += n;
    }
    return width;
}

// Counts columns, not bytes: "是" has three bytes but two columns, so padding it to 16 adds 14
// spaces. Text already wide enough comes back uncut.
std::string pad(const std::string& text, int columns)
{
    std::string out = text;
    for (int w = displayWidth(text); w < columns; ++w) out += ' ';
    return out;
}

// Mask 0x28 gives "[WARN][ERROR]"; mask 0 gives an empty text.
std::string levelNames(int mask)
{
    std::string out;
    for (const auto& level : kLevels) {
        if (mask & level.bit) out += std::string("[") + level.name + "]";
    }
    return out;
}

std::string formatNames(int format)
{
    std::string out;
    for (const auto& part : kFormats) {
        if (format & part.bit) out += std::string("[") + part.name + "]";
    }
    return out;
}

std::string row(const char* label, const std::string& value)
{
    return pad(label, 30) + pad(value, 16) + "\n";
}

const std::string kStars(50, '*');

void writeOut(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed at once, because standard output going to a pipe or file is buffered in blocks and
    // the text would show up late.
    std::fflush(stdout);
}

}  // namespace

logInstance::logInstance()
{
    start();
}

logInstance::~logInstance()
{
    // Raised before anything is taken down, so a stream finished from here on gets null from get()
    // and is dropped.
    g_destroyed = true;
    // Written out before the sinks go: stop() drains what is still queued.
    stop();
    // setPath() holds this lock while it changes the file sink, so the two cannot overlap.
    std::lock_guard<std::mutex> guard(sinkLock());
    fileSink().close();
}

// Callers must check for null, which is the answer after destruction. The flag has no destructor
// work of its own, so it can still be read late in static teardown.
logInstance* logInstance::get()
{
    if (g_destroyed.load(std::memory_order_acquire)) return nullptr;
    return &instance();
}

void logInstance::post(int level, const char* text, std::size_t size, int line, const char* file, bool flag)
{
    // Tested when the stream finishes, not when it is built: a line begun before setOn(false) and
    // finished after it is dropped.
    if (!isOn()) return;
    write(level, text, size, line, file, flag);
}

// Takes no lock over the whole text, so a setter running meanwhile can show up in some rows only.
// row() already ends its line; the extra "\n" leaves a blank line between groups.
std::string logInstance::infoText()
{
    const char* yes = "是";
    const char* no = "否";
    std::string text;
    text += kStars + "\n";
    text += "日志状态信息\n";
    text += kStars + "\n";
    text += row("日志开关状态:", isOn() ? "开" : "关") + "\n";
    text += row("文件过滤:", levelNames(getFilter(0)));
    text += row("文件格式:", formatNames(getFormat(0))) + "\n";
    text += row("是否日志创建日期文件夹:", isTimeDir() ? yes : no);
    text += row("控制台过滤:", levelNames(getFilter(1)));
    text += row("控制台格式:", formatNames(getFormat(1))) + "\n";
    text += row("是否开启控制台输出:", isConsoleOutput() ? yes : no);
    // The colour row appears only while console output is on.
    if (isConsoleOutput()) text += row("是否控制台输出颜色:", isColor() ? yes : no);
    text += kStars + "\n\n";
    return text;
}

std::string logInstance::helpText()
{
    static const struct
    {
        const char* option;
        const char* text;
    } kOptions[] = {
        {"-info", "日志配置信息."},
        {"-help", "日志参数信息."},
        {"-on", "on log."},
        {"-off", "off log."},
        {"-p args", "console output:(Y)es,(N)o."},
        {"-c args", "color args:(Y)es,(N)o."},
        {"-t args", "timedir args:(Y)es,(N)o."},
        {"-l args", "console args:(A)ll,(N)one,(D)ebug,(I)nfo,(R)Notice,(W)arn,(E)rror,(U)Debug."},
    };
    std::string text;
    text += kStars + "\n";
    text += "参数使用说明\n";
    text += kStars + "\n";
    text += "Usage: log -info -help -on -off [-p args] [-c args] [-t args] [-l args]\n\n";
    // Options are padded to 12 columns: "-p args" has 7 and gets 5 spaces.
    for (const auto& option : kOptions) text += pad(option.option, 12) + option.text + "\n";
    text += kStars + "\n\n";
    return text;
}

void logInstance::printInfo()
{
    // Asked first, so no text is built when there is nowhere to print it.
    if (!logModeLevelConsole::hasStandardOutput()) return;
    writeOut(infoText());
}

void logInstance::printHelp()
{
    if (!logModeLevelConsole::hasStandardOutput()) return;
    writeOut(helpText());
}

// Runs the options from left to right, each taking effect at once through its setter. Words that
// are no option are passed over.
void logInstance::command(const wchar_t* line)
{
    if (!line) return;
    std::vector<std::wstring> words;
    for (const std::wstring& part : mycpp::myString::split(line, L' ')) {
        const std::wstring word = mycpp::myString::tolower(mycpp::myString::trim(part));
        // Repeated spaces yield empty parts; dropping them means each stored word has a first
        // character. "-L  Error" becomes "-l" and "error".
        if (!word.empty()) words.push_back(word);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::wstring& word = words[i];
        if (word == L"-info") {
            printInfo();
        } else if (word == L"-help") {
            printHelp();
        } else if (word == L"-on") {
            setOn(true);
        } else if (word == L"-off") {
            setOn(false);
        } else if (word == L"-p" || word == L"-c" || word == L"-t" || word == L"-l") {
            // An option lacking its argument at the end of the line ends the parse; options before
            // it stay applied.
            if (i + 1 >= words.size()) return;
            // Only the first letter counts, so "y" and "yes" mean the same.
            const wchar_t arg = words[i + 1][0];
            if (arg == L'-') continue;  // not an argument: read as the next option
            ++i;
            if (word == L"-l") {
                // -1 stands for an unknown letter, since 0 is a real mask: "n" lets no level
                // through.
                int mask = -1;
                switch (arg) {
                    case L'a':
                        mask = 0x6F;
                        break;
                    case L'n':
                        mask = 0;
                        break;
                    case L'd':
                        mask = 0x01;
                        break;
                    case L'i':
                        mask = 0x02;
                        break;
                    case L'r':
                        mask = 0x04;
                        break;
                    case L'w':
                        mask = 0x08;
                        break;
                    case L'e':
                        mask = 0x20;
                        break;
                    case L'u':
                        // 0x6F without the 0x01 bit: all levels except DEBUG.
                        mask = 0x6E;
                        break;
                    default:
                        break;
                }
                // Target 2 sets file and console alike, and format 12 replaces both formats with
                // time and level. The mask replaces the old one: "-l w -l e" leaves ERROR alone.
                if (mask >= 0) setFilter(2, mask, 12);
                continue;
            }
            // Any other letter is ignored, but its word has been consumed by the ++i above.
            if (arg != L'y' && arg != L'n') continue;
            const bool on = arg == L'y';
            if (word == L"-p")
                setConsoleOutput(on);
            else if (word == L"-c")
                setColor(on);
            else
                setTimeDir(on);
        }
    }
}

int logInstance::getFilter(int target)
{
    if (target == 0) return fileSink().filter();
    if (target == 1) return consoleSink().filter();
    // Target 2 also ends here: the two sinks can hold different masks, so there is no single
    // answer.
    return -1;
}

int logInstance::getFormat(int target)
{
    if (target == 0) return fileSink().format();
    if (target == 1) return consoleSink().format();
    return -1;
}

bool logInstance::setFilter(int target, int mask, int format)
{
    mycpp::myAutoLock guard(lock());
    switch (target) {
        case 0:
            fileSink().setFilter(mask, format);
            return true;
        case 1:
            consoleSink().setFilter(mask, format);
            return true;
        case 2:
            // Calls this method again with the guard still held, so lock() must remain re-entrant.
            // Holding it across both calls keeps another setter from slipping in between.
            setFilter(0, mask, format);
            setFilter(1, mask, format);
            return true;
        default:
            return false;
    }
}

bool logInstance::setSizeMode(int mode, int limit)
{
    mycpp::myAutoLock guard(lock());
    // Mode 0 ignores limit and leaves the stored one alone.
    if (mode == 0) {
        fileSink().setSizeMode(0);
        return true;
    }
    if (mode == 1) {
        fileSink().setSizeMode(1);
        // A limit below the minimum is replaced by the default, not raised to the minimum.
        fileSink().setSizeLimit(limit < logModeLevelFile::MIN_LIMIT ? logModeLevelFile::DEFAULT_LIMIT
                                                                    : limit);
        return true;
    }
    return false;
}

bool logInstance::setPath(const wchar_t* dir, const wchar_t* name, const wchar_t* ext)
{
    // lock() is taken before sinkLock(); code needing both must keep this order, or two threads
    // could wait on each other.
    mycpp::myAutoLock guard(lock());
    std::lock_guard<std::mutex> sinks(sinkLock());
    return fileSink().setPath(dir, name, ext);
}

bool logInstance::setUserData(void* first, void* second)
{
    // Both pointers are stored under one lock, so the pair changes together.
    mycpp::myAutoLock guard(lock());
    m_userData[0] = first;
    m_userData[1] = second;
    return true;
}

bool logInstance::setOn(bool on)
{
    mycpp::myAutoLock guard(lock());
    // exchange() stores the new state and returns the old one in a single step, so a caller can
    // switch logging off and later restore what it found.
    return m_on.exchange(on);
}

void logInstance::setTimeDir(bool on)
{
    mycpp::myAutoLock guard(lock());
    fileSink().setTimeDir(on);
}

void logInstance::setColor(bool on)
{
    mycpp::myAutoLock guard(lock());
    consoleSink().setColor(on);
}

// Leaves the colour setting untouched, so it is still there when output is switched on again.
void logInstance::setConsoleOutput(bool on)
{
    mycpp::myAutoLock guard(lock());
    consoleSink().setOutput(on);
}
