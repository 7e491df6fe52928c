// A window's place, size and state kept in an ini file under one section,
// in the keys of the form placement storage: "Left", "Top" (the place of the
// window's frame), "Width", "Height" (the size inside the frame), both of
// the normal geometry, also while maximised, and "WindowState" (0 normal,
// 2 maximised; a minimised window is kept as normal).
#pragma once

#include <QWidget>
#include <string>

namespace qv::gui {

void GuardarVentana(const std::string& file, const std::string& seccion, const QWidget* ventana);
// Nothing changes when the section holds no size; a stored place off every
// screen is left to the window system.
void RestaurarVentana(const std::string& file, const std::string& seccion, QWidget* ventana);

// Restores the window's placement when it is first shown and stores it
// each time it is hidden (closing a dialog hides it). An empty file keeps
// nothing.
void RecordarVentana(QWidget* ventana, const std::string& file, const std::string& seccion);

}  // namespace qv::gui
