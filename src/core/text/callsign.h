#pragma once

#include <QString>
#include <QStringList>

namespace vandrel {

// The one rule of what a stored call sign may be, applied on every path that stores one:
// letters and digits, at least one of each, with a stroke between the parts of a portable
// or foreign call (KM7CLV/4, W1AW/M, VE3/W1AW). Letter case does not matter; the call is
// stored in capitals.
//
// Why the text cannot be stored as a call sign ("N1'X is not a call sign. ..."), or empty
// when it can. Empty text is no call sign either.
QString callsignRefusal(const QString& call);

// The calls a portable call may stand for, to be looked up in the roster and the licence
// data: its parts between strokes that can be call signs, longest first (the base call is
// the longer part: KM7CLV of KM7CLV/4, W1AW of VE3/W1AW). Empty for a call without a stroke
// and for text that is no call sign.
QStringList baseCallsigns(const QString& call);

} // namespace vandrel
