/*
 * Provides a PDF file as the device of a report, opened on the first call of device() and kept for
 * later ones.
 */
#include "core/reports/pdftarget.h"

#include "core/app/errors.h"

#include <QLocale>
#include <QPdfWriter>

namespace vandrel {

PdfFileTarget::PdfFileTarget(QString path, QPageSize size, int resolution)
    : m_path(std::move(path)), m_size(size), m_resolution(resolution)
{}

PdfFileTarget::~PdfFileTarget() = default;

QPagedPaintDevice& PdfFileTarget::device()
{
    // A second call must not open the file again, as that would truncate it.
    if (m_writer)
        return *m_writer;
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw IoError(QStringLiteral("Unable to write ") + m_path + QStringLiteral(": ") +
                      m_file.errorString());
    // Made only after the file has opened, so a failed call leaves no writer behind and the next
    // one tries again.
    m_writer = std::make_unique<QPdfWriter>(&m_file);
    m_writer->setCreator(QStringLiteral("Vandrel"));
    m_writer->setResolution(m_resolution);
    // Zero margins make the canvas the whole sheet.
    m_writer->setPageLayout(QPageLayout(m_size, QPageLayout::Portrait, QMarginsF()));
    return *m_writer;
}

QPageSize PdfFileTarget::localPageSize()
{
    // UK imperial units also give A4.
    return QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                : QPageSize::A4);
}

} // namespace vandrel
