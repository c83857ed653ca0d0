#pragma once

#include <QString>

#include <functional>

namespace archpick {

// What the selector's logic asks of the window around it. Each hook may be
// empty; the logic then does without (a test drives it with none, or with
// its own).
struct GanchosSelector
{
    // Delivers the pending window events, so that the window repaints and the
    // progress box's stop button works during a long walk.
    std::function<void()> bombear;
    // The 300 ms timer that shows the progress box while it runs.
    std::function<void(bool activo)> temporizador;
    // The progress box's line "Seleccionando " + path.
    std::function<void(const QString &texto)> textoSeleccionando;
    // The progress box's counts: files, folders and the size text.
    std::function<void(const QString &archivos, const QString &carpetas, const QString &tamano)> contadores;
    // Closes the progress box (also when it never showed).
    std::function<void()> cerrarProgreso;
    // The busy pointer while the namespace is read.
    std::function<void(bool activo)> punteroEspera;
    // The user input other than the progress box's is held back from the
    // first to the last call with True...False (calls nest).
    std::function<void(bool activo)> bloquearEntrada;
    // The live view was built anew (the control then raises Resize).
    std::function<void()> vistaCargada;
    // A failure inside a click, shown once to the user.
    std::function<void(const QString &mensaje)> mostrarError;
};

} // namespace archpick
