#pragma once

// Reads where each word sits on the pages of a PDF file, through poppler's pdftotext -bbox.
// Positions are in inches from the top-left corner of the sheet.
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>

namespace vandrel::test {

struct PdfWord
{
    int page = 0; // from 1
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct PdfPages
{
    bool ok = false;
    QString error;
    QList<QSizeF> sizes; // inches, one per page
    QList<PdfWord> words;

    // Words on one page whose text is exactly this, in reading order.
    QList<PdfWord> find(const QString& text, int page = 0) const
    {
        QList<PdfWord> out;
        for (const PdfWord& w : words)
            if (w.text == text && (page == 0 || w.page == page))
                out << w;
        return out;
    }
    // The words of a page whose tops lie within half a point of each other, joined into lines
    // and sorted top to bottom; each line keeps its words left to right.
    QList<QList<PdfWord>> lines(int page) const
    {
        QList<QList<PdfWord>> out;
        for (const PdfWord& w : words) {
            if (w.page != page)
                continue;
            bool placed = false;
            for (QList<PdfWord>& line : out)
                if (qAbs(line.first().top - w.top) < 0.5 / 72) {
                    line << w;
                    placed = true;
                    break;
                }
            if (!placed)
                out << QList<PdfWord>{w};
        }
        std::sort(out.begin(), out.end(),
                  [](const auto& a, const auto& b) { return a.first().top < b.first().top; });
        for (QList<PdfWord>& line : out)
            std::sort(line.begin(), line.end(),
                      [](const PdfWord& a, const PdfWord& b) { return a.left < b.left; });
        return out;
    }
};

inline bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline PdfPages readPdf(const QString& path)
{
    PdfPages out;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        out.error = QString::fromLocal8Bit(p.readAllStandardError());
        return out;
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression item(QString::fromLatin1(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" "
        "yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(1) > 0) {
            ++page;
            out.sizes << QSizeF(m.captured(1).toDouble() / 72, m.captured(2).toDouble() / 72);
            continue;
        }
        QString text = m.captured(7);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""));
        out.words << PdfWord{page,
                             text,
                             m.captured(3).toDouble() / 72,
                             m.captured(4).toDouble() / 72,
                             m.captured(5).toDouble() / 72,
                             m.captured(6).toDouble() / 72};
    }
    out.ok = true;
    return out;
}

} // namespace vandrel::test
