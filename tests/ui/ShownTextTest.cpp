// A server's text in each form a sink takes: what the tip's rich text and the
// note's markup show is the plain text, character for character, whatever
// markup, entities, blanks and control characters the server put in it.
#include "ui/ShownText.h"

#include <gtest/gtest.h>

#include <QTextDocument>
#include <random>
#include <string>
#include <vector>

namespace vistral::ui {
namespace {

// What a tip shows of its text, read as Qt reads a tip's text.
QString TipShows(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// What a notification's body shows: its entities read back.
QString MarkupShows(QString body) {
    EXPECT_FALSE(body.contains(QLatin1Char('<')) || body.contains(QLatin1Char('>')))
        << body.toStdString();
    body.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    body.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    body.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    body.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return body;
}

void ExpectEveryFormShowsThePlainText(const ShownText& text, const std::string& what) {
    EXPECT_EQ(TipShows(text.Rich()).toStdString(), text.Plain().toStdString()) << what;
    EXPECT_EQ(MarkupShows(text.Markup()).toStdString(), text.Plain().toStdString()) << what;
}

TEST(ShownText, EveryFormShowsTheServersText) {
    const std::vector<std::string> names{
        "<h1>BIG</h1><img src=\"/dev/zero\">",
        "<a href=\"http://127.0.0.1/\">click</a>",
        "<table><tr><td><table><tr><td>deep",
        "&amp; &lt;b&gt; &#60; &nbsp; & ;",
        "<qt>  two  blanks  </qt>",
        "<!-- comment --> <?xml?> <![CDATA[x]]>",
        "\"quoted\" 'single' `back`",
        "plain name",
        "",
    };
    for (const std::string& name : names) {
        ExpectEveryFormShowsThePlainText(ShownText::FromServer(name), name);
        EXPECT_EQ(ShownText::FromServer(name).Plain().toStdString(), name);
    }
}

// Control and direction characters never reach a sink: they show as U+FFFD,
// except the line breaks of the program's own texts, which a tip keeps.
TEST(ShownText, ControlCharactersAreMadeVisibleAndOwnLineBreaksKept) {
    const QString mark(QChar(0xFFFD));
    EXPECT_EQ(ShownText::FromServer("a\nb\x01\xE2\x80\xAE"
                                    "c")
                  .Plain(),
              QStringLiteral("a") + mark + QStringLiteral("b") + mark + mark + QStringLiteral("c"));
    const ShownText own =
        ShownText::Fill(QStringLiteral("Server: %1\n\rMap: %2"),
                        {ShownText::FromServer("<b>x</b>\r\n"), ShownText::FromServer("de_dust2")});
    EXPECT_EQ(own.Plain(), QStringLiteral("Server: <b>x</b>") + mark + mark +
                               QStringLiteral("\n\rMap: de_dust2"));
    EXPECT_EQ(TipShows(own.Rich()),
              QStringLiteral("Server: <b>x</b>") + mark + mark + QStringLiteral("\nMap: de_dust2"));
}

// A "%2" the server put in the first part stays as it is.
TEST(ShownText, FillTakesEachPartOnce) {
    const ShownText filled = ShownText::Fill(
        QStringLiteral("%1 at %2"),
        {ShownText::FromServer("100%2 %1"), ShownText::FromServer("127.0.0.2:27015")});
    EXPECT_EQ(filled.Plain(), QStringLiteral("100%2 %1 at 127.0.0.2:27015"));
}

// Texts made of the characters markup is made of, at random (a fixed seed):
// every form still shows the text as it stands.
TEST(ShownText, RandomMarkupShowsAsItStands) {
    const std::string alphabet = "<>&;#/=\"' abAB01xX\t-!?[]";
    std::mt19937 random(20261218);
    for (int n = 0; n < 2000; ++n) {
        std::string name(random() % 40, ' ');
        for (char& c : name) {
            c = alphabet[random() % alphabet.size()];
        }
        ExpectEveryFormShowsThePlainText(ShownText::FromServer(name), name);
    }
}

}  // namespace
}  // namespace vistral::ui
