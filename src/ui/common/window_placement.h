#pragma once

class QWidget;

namespace velquist {

class AppSettings;

// The stored window placement. "Top" holds the left edge and "Left" the top edge, as the
// settings file always had them. Without size the window keeps its own width and height.
void ApplyWindowPlacement(QWidget* window, const AppSettings& settings, bool withSize);
void CaptureWindowPlacement(const QWidget* window, AppSettings& settings, bool withSize);

}  // namespace velquist
