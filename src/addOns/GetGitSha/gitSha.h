#pragma once
// The program's revision, stamped into the build from version control.

#include <QString>

// The fallback when the sources carried no tag at build time.
inline const QString UNKNOWN_REVISION_TEXT = QStringLiteral("Version inconnue");

// "v2.3-4-1f2e3d4" (tag, commits since the tag, short hash), or
// UNKNOWN_REVISION_TEXT.
QString GIT_SOFTWARE_REVISION();
