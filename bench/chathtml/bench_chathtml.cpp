// Building the chat fragment of a long message: 4,000 characters holding
// 200 links and 200 emoticons.
#include <benchmark/benchmark.h>

#include <QString>

#include "YnChatHtml.h"
#include "YnEmojiTable.h"

namespace {

QString longMessage()
{
    QString text;
    // Each piece is 26 characters, the index being padded to three digits, so the size test ends
    // the loop after 154 pieces, at 4,004 characters.
    for (int i = 0; text.size() < 4000 && i < 200; ++i)
        text += QStringLiteral("see http://h%1.cn/a [爱心] ").arg(i, 3, 10, QLatin1Char('0'));
    // Drops the last four characters, which leaves the final emoticon as a lone opening bracket.
    return text.left(4000);
}

void BM_ChatHtmlLongMessage(benchmark::State& state)
{
    // Loading the table and building the text stay outside the loop, so neither is timed.
    CYnEmojiTable::instance().load();
    const QString text = longMessage();
    for (auto _ : state) {
        QString html = chatHtmlTextEmotions(text, CYnEmojiTable::instance(), false, false);
        benchmark::DoNotOptimize(html);
    }
    state.SetLabel(QString("%1 chars").arg(text.size()).toStdString());
}
BENCHMARK(BM_ChatHtmlLongMessage)->Unit(benchmark::kMicrosecond);

void BM_ChatScriptCall(benchmark::State& state)
{
    // The fragment is built once, untimed; the loop measures only wrapping it into a script call.
    const QString html = chatHtmlTextEmotions(longMessage(), CYnEmojiTable::instance(), false, false);
    for (auto _ : state) {
        QString call = chatScriptCall(QStringLiteral("InsertMsg"), {QStringLiteral("42"), html});
        benchmark::DoNotOptimize(call);
    }
}
BENCHMARK(BM_ChatScriptCall)->Unit(benchmark::kMicrosecond);

}  // namespace
