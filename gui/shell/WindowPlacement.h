// A window's place, size and state kept in an ini file under one section,
// in the keys of the form placement storage: "Left", "Top" (the place of the
// window's frame), "Width", "Height" (the size inside the frame), both of
// the normal geometry, also while maximised, and "WindowState" (0 normal,
// 2 maximised; a minimised window is kept as normal). Beside them
// "FrameMargins" holds the frame's widths round the inside of the normal
// window as last drawn by the window manager ("left,top,right,bottom"),
// also when it is stored maximised, so that the window, opened again before
// the window manager has framed it, is placed with its frame where the
// frame was (and, opened maximised, stands there once restored).
#pragma once

#include <QWidget>
#include <string>

namespace qv::gui {

void GuardarVentana(const std::string& file, const std::string& seccion, const QWidget* ventana);
// Nothing changes when the section holds no size. A place off the screens
// (kept on a screen that is gone) is brought onto the nearest screen, whole
// where it fits. Without stored frame widths the frame is put in its place
// once the window manager has framed the window.
void RestaurarVentana(const std::string& file, const std::string& seccion, QWidget* ventana);

// Keeps, while the window is shown, the widths of the frame that the window
// manager draws round it, which GuardarVentana stores once it is hidden
// (the window manager forgets them as it hides the window). Needed by a
// window that calls GuardarVentana itself; RecordarVentana does it.
void SeguirMarcoVentana(QWidget* ventana);

// Restores the window's placement when it is first shown (every time it is
// shown with `cadaVez`) and stores it each time it is hidden (closing a
// dialog hides it, and so does destroying a shown window). An empty file
// keeps nothing.
void RecordarVentana(QWidget* ventana, const std::string& file, const std::string& seccion, bool cadaVez = false);

}  // namespace qv::gui
