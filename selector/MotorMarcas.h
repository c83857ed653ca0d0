#pragma once

#include "selector/EstadoMarca.h"
#include "selector/FilaSelector.h"
#include "selector/NodoSelector.h"

#include <QString>

namespace archpick {

class NucleoSelector;

// What a click on a box does: the change goes into the catalogue, the boxes
// around the clicked item follow (its descendants, expanding the tree down to
// the selector's depth; every row of the list; its ancestors), the count of
// checked rows moves, and HayCambios reports the catalogue's counters.
//
// A checking walk writes one folder at a time and delivers the window events
// before each, so the progress box shows the path and the counts and its
// stop button is heard; a stop ends all further expansion and descent.
class MotorMarcas
{
public:
    explicit MotorMarcas(NucleoSelector &nucleo);

    // A node whose box was just set to `estado` (MarcaNo or MarcaSi).
    void AplicarMarcaNodo(NodoSelector *nodo, EstadoMarca estado);
    // A row whose box was just set to `estadoFila` (2 or 4).
    void AplicarMarcaFila(int fila, int estadoFila);
    // Reads the catalogue's counters and raises HayCambios with them; in live
    // mode also writes the progress box's counts and delivers window events.
    void NotificarCambios();

private:
    // A node of the application branch: the branch writes the catalogue; an
    // application passes the state on to each of its resources.
    void AplicarMarcaNodoAplicacion(NodoSelector *nodo, EstadoMarca estado);
    void PropagarDescendientes(NodoSelector *nodo, EstadoMarca estado, bool expandir, int nivel);
    // The ancestors of the node and of every other node showing its folder.
    void ActualizarAscendientes(NodoSelector *nodo, EstadoMarca estado);
    void ActualizarAscendientesDe(NodoSelector *nodo, EstadoMarca estado);
    void MarcarFilasLista(EstadoMarca estado);
    // A row of a stored copy's list: its files are marked or unmarked.
    void AplicarMarcaFilaContenido(const FilaSelector &f, int estadoFila);
    void MarcarNodoHijo(const QString &ruta, EstadoMarca estado);
    void TextoSeleccionando(const QString &ruta);
    void Temporizador(bool activo);
    void CerrarProgreso();
    bool EsDinamica(const QString &ruta) const;
    // A file row of the live list other than `salvo` shows checked.
    bool QuedanArchivosMarcados(int salvo) const;

    NucleoSelector &m_nucleo;
};

} // namespace archpick
