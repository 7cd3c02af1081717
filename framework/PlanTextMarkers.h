#pragma once

// Marker characters of printed plan texts in the hygiene HTML mode. The plan
// text routines never write tags: a line break, a link and an anchor are
// marked with characters of the private-use area, which no user text holds.
// The HTML export escapes the text and then turns the markers into tags
// (PlanTextToHtml), so a user's "<" can never become markup.
//
//   line break:  LineBreak
//   link:        LinkOpen target LinkText words LinkClose
//   anchor:      AnchorOpen name AnchorClose

#include <QString>

namespace PlanTextMarkers {

inline constexpr QChar LineBreak = QChar(0xE000);
inline constexpr QChar LinkOpen = QChar(0xE001);
inline constexpr QChar LinkText = QChar(0xE002);
inline constexpr QChar LinkClose = QChar(0xE003);
inline constexpr QChar AnchorOpen = QChar(0xE004);
inline constexpr QChar AnchorClose = QChar(0xE005);

// A link to `target` around `words`.
QString Link(const QString &target, const QString &words);
QString Anchor(const QString &name);
// Every marker removed: line breaks become CR, links keep their words.
QString ToPlainText(const QString &marked);
// The marked text as HTML: the text escaped, line breaks "<BR>", links
// "<A HREF='target' >words </A>", anchors "<A NAME=name>" with the targets
// and names escaped for an attribute.
QString PlanTextToHtml(const QString &marked);
// True when the text holds any marker.
bool HasMarkers(const QString &text);

}  // namespace PlanTextMarkers
