#pragma once

#include <QString>

// The walk of the first-run wizard: which page follows which, the caption
// and explanation of the header band and the state of the buttons, for
// each role. Pages keep the numbers of the page array (0 role, 6 contract,
// 1 account, 2 data folder, 3 cipher, 4 notifications, 5 final), which are
// not the order of the walk: a first workstation walks 0, 6, 1, 2, 3, 4, 5
// and an added workstation 0, 5.
class PasosAsistente
{
public:
    enum class Rol { Ninguno, Primero, Agregado };

    static constexpr int PaginaRol = 0;
    static constexpr int PaginaCuenta = 1;
    static constexpr int PaginaCarpeta = 2;
    static constexpr int PaginaClave = 3;
    static constexpr int PaginaNotificaciones = 4;
    static constexpr int PaginaFinal = 5;
    static constexpr int PaginaContrato = 6;
    static constexpr int NumeroPaginas = 7;

    // What the enabling of "Siguiente" depends on besides the page.
    struct Condiciones
    {
        bool rutaComunValida = false; // page 0, added workstation
        bool contratoAceptado = false; // page 6: Check5
        bool cuentaValidada = false; // page 1: Text15 not blank
    };

    struct Botones
    {
        bool finalizar = false;
        bool anterior = false;
        bool siguiente = false;
    };

    // The page "Siguiente" leads to, and the one "Anterior" leads back to.
    static int Siguiente(Rol rol, int pagina);
    static int Anterior(Rol rol, int pagina);
    // "Paso N de M" by the place of the page in the role's walk; "Paso
    // Inicial" on page 0 while no role is chosen.
    static QString Titulo(Rol rol, int pagina);
    static QString Explicacion(int pagina);
    static Botones BotonesDe(Rol rol, int pagina, const Condiciones &condiciones);
};
