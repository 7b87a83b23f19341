#pragma once

#include "core/reports/reports.h"

#include <QFile>
#include <QPageSize>
#include <memory>

class QPdfWriter;

namespace vandrel {

// A report saved as a PDF file: the page is the whole sheet, and the layout's minimum offsets
// make its margins, so the file looks as the printed page does.
class PdfFileTarget final : public PrintTarget
{
public:
    explicit PdfFileTarget(QString path, QPageSize size = QPageSize(QPageSize::Letter),
                           int resolution = 600);
    ~PdfFileTarget() override;

    bool canPrint() override { return true; }
    // Opens the file; throws IoError naming it when it cannot be written.
    QPagedPaintDevice& device() override;

    // The sheet the locale expects: Letter where US units are used, A4 elsewhere.
    static QPageSize localPageSize();

private:
    QString m_path;
    QPageSize m_size;
    int m_resolution;
    QFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};

} // namespace vandrel
