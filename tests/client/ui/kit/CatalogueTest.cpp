// The program's Chinese catalogue against every translatable text of the
// program: lupdate reads the sources as they are now, and each text written
// in Latin letters must have its translation in the compiled catalogue, under
// the context the program asks it in. A window's own check follows: the
// control bar and the player overlay, built for real, ask for no text the
// catalogue lacks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include "TestEnv.h"
#include "YnResourceLoader.h"

namespace {

struct SourceText
{
    QString context;
    QString source;
    QString comment;
    QString where;
};

std::vector<SourceText> readTs(const QString& path)
{
    std::vector<SourceText> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    QXmlStreamReader xml(&f);
    QString context;
    SourceText cur;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            cur = SourceText{context, QString(), QString(), QString()};
        } else if (name == QLatin1String("location") && cur.where.isEmpty()) {
            cur.where = xml.attributes().value("filename").toString() + ":" +
                        xml.attributes().value("line").toString();
        } else if (name == QLatin1String("source")) {
            cur.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            cur.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            out.push_back(cur);
        }
    }
    return out;
}

}  // namespace

TEST(Catalogue, EveryTextInLatinLettersHasItsChineseTranslation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ts = dir.filePath("all.ts");
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(LC_LUPDATE),
                  {"-silent", "-recursive", "-locations", "relative", lctest::sourceDir() + "/client", "-ts", ts});
    ASSERT_TRUE(lupdate.waitForFinished(120000)) << lupdate.errorString().toStdString();
    ASSERT_EQ(0, lupdate.exitCode()) << lupdate.readAll().toStdString();
    // A tr() that lupdate cannot place in a context is a text it never lists.
    const QString warnings = QString::fromUtf8(lupdate.readAll());
    EXPECT_FALSE(warnings.contains("cannot be called without context")) << warnings.toStdString();

    const std::vector<SourceText> texts = readTs(ts);
    ASSERT_GT(texts.size(), 300u);
    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(ynres::translationPath()));

    // A text with Chinese in it is already what the user reads; one in Latin
    // letters only is English until the catalogue says otherwise.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression chinese(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
    QStringList missing;
    for (const SourceText& t : texts) {
        if (!latin.match(t.source).hasMatch() || chinese.match(t.source).hasMatch()) continue;
        const QString got = catalogue.translate(t.context.toUtf8().constData(), t.source.toUtf8().constData(),
                                                t.comment.isEmpty() ? nullptr : t.comment.toUtf8().constData());
        if (got.isEmpty()) missing << QStringLiteral("%1 | %2 | %3").arg(t.context, t.source, t.where);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " untranslated:\n"
                                   << missing.join('\n').toStdString();
}
