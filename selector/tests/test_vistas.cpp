// The check states and click rules, the size and date texts, the item
// identifier lists and the two item models, without a display.
#include "selector/ItemIdLista.h"
#include "selector/ModeloArbolSelector.h"
#include "selector/ModeloListaSelector.h"
#include "selector/RellenoShell.h"
#include "selector/UtilidadesSelector.h"
#include "selector/mLVEstado.h"
#include "selector/mTVEstado.h"
#include "selector/mWindowDefs.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace archpick;

namespace {

// Builds a node without a box unless a state is given; other fields keep their defaults.
NodoSelector Nodo(const QString &texto, const QString &etiqueta = QString(), EstadoMarca estado = MarcaSinCasilla)
{
    NodoSelector n;
    n.texto = texto;
    n.etiqueta = etiqueta;
    n.estado = estado;
    return n;
}

// The default state 2 is an unchecked box on the list's scale. The strings in columnas fill the
// columns from 1 on, since column 0 shows texto.
FilaSelector Fila(const QString &texto, int estado = 2, const QStringList &columnas = {})
{
    FilaSelector f;
    f.texto = texto;
    f.estado = estado;
    f.columnas = columnas;
    return f;
}

} // namespace

TEST(SelectorReglasClic, UnClicSoloDejaMarcadoODesmarcado)
{
    // One input goes to both functions, which read it on different scales: 2 is partial in the
    // tree but unchecked in the list, where partial is 3. The last two rows show that values
    // outside the scales give 0 in the tree and 1 in the list.
    struct Caso
    {
        int antes;
        int arbol;
        int lista;
    };
    // Tree values 0..3 and list values 1..4 side by side; anything else
    // counts as no box.
    const Caso casos[] = {
        {0, 0, 1}, // no box stays no box
        {1, 3, 1}, // tree unchecked -> checked; list 1 (no box) stays
        {2, 3, 4}, // partial -> checked in both views
        {3, 1, 4}, // tree checked -> unchecked; list partial -> checked
        {4, 0, 2}, // list checked -> unchecked
        {-1, 0, 1},
        {7, 0, 1},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(mTVEstado::TVSiguienteEstado(c.antes), c.arbol) << "arbol " << c.antes;
        EXPECT_EQ(mLVEstado::LVSiguienteEstado(c.antes), c.lista) << "lista " << c.antes;
    }
}

// The state occupies the bits from 12 up, hence the factor 4096. State 3 becomes 0x3000; with all
// twelve lower bits set it is 0x3FFF and still reads back as 3.
TEST(SelectorReglasClic, ElEstadoViajaEnLosBitsDeImagenDeEstado)
{
    // Runs from 0 to 4 to cover the tree's values and the list's together.
    for (int estado = 0; estado <= 4; ++estado) {
        const quint32 palabra = mTVEstado::EstadoAMascara(estado);
        EXPECT_EQ(palabra, static_cast<quint32>(estado) * 4096u);
        // The flags below bit 12 (selection, bold, overlay) do not disturb it.
        EXPECT_EQ(mTVEstado::MascaraAEstado(palabra | 0x0FFFu), estado);
    }
    // The overlay index starts at bit 8 (2 * 256 = 512), below the state bits.
    EXPECT_EQ(mLVEstado::IndiceOverlay(2), 512);
    // Each tree value and the list value above it show the same box.
    for (int estado = MarcaSinCasilla; estado <= MarcaSi; ++estado)
        EXPECT_EQ(EstadoDeArbol(EstadoDeFila(static_cast<EstadoMarca>(estado))), estado);
}

// Whole thousands plus one, with dots between groups: 1234567 gives 1234 + 1, shown as 1.235. An
// exact 1000 therefore already reads 2 KB, and a negative size loses its number but keeps the
// unit.
TEST(SelectorTextos, TamanoKBCuentaMilesMasUno)
{
    const std::pair<double, const char *> casos[] = {
        {0, "1 KB"},
        {999, "1 KB"},
        {1000, "2 KB"},
        {1999, "2 KB"},
        {1234567, "1.235 KB"},
        {1e12, "1.000.000.001 KB"},
        {-500, " KB"},
    };
    for (const auto &[bytes, texto] : casos)
        EXPECT_EQ(Utilidades::TamanoKB(bytes), QString::fromUtf8(texto)) << bytes;
}

// Divides by 1024 and rounds up, so 1025 bytes take 2KB and zero stays 0KB. Unlike TamanoKB, it
// puts no space before the unit.
TEST(SelectorTextos, TamanoDeLaListaRedondeaKibibytesHaciaArriba)
{
    // The LL suffixes make the products 64-bit; 5 * 1024 * 1024 * 1024 does not fit in a 32-bit
    // int.
    const std::pair<qint64, const char *> casos[] = {
        {0, "0KB"},
        {1, "1KB"},
        {1024, "1KB"},
        {1025, "2KB"},
        {1024LL * 1024, "1.024KB"},
        {5LL * 1024 * 1024 * 1024, "5.242.880KB"},
    };
    for (const auto &[bytes, texto] : casos)
        EXPECT_EQ(RellenoShell::TextoTamano(bytes), QString::fromUtf8(texto)) << bytes;
}

TEST(SelectorTextos, FechaYErroresDelSistema)
{
    // Fixed in UTC and converted to local time for the expected text, so the result does not
    // depend on the machine's time zone.
    const QDateTime momento(QDate(2023, 4, 5), QTime(6, 7, 8), Qt::UTC);
    EXPECT_EQ(mWindowDefs::FechaDeFileTime(momento), momento.toLocalTime().toString("dd/MM/yyyy HH:mm"));
    EXPECT_EQ(mWindowDefs::FechaDeFileTime(QDateTime()), QString());
    // The wording belongs to the system and its language, so the test asks just for some text. A
    // number the system does not know must give an empty string, not a generic message.
    EXPECT_FALSE(mWindowDefs::MensajeDeError(ENOENT).isEmpty());
    EXPECT_EQ(mWindowDefs::MensajeDeError(987654), QString());
}

// A path has to start with a slash; a double slash for a network share passes too. Shell names
// beginning with "::", relative paths and the empty string are turned down.
TEST(SelectorTextos, RutasQueUnCatalogoPuedeTener)
{
    EXPECT_TRUE(Utilidades::EsRutaValida(QStringLiteral("/")));
    EXPECT_TRUE(Utilidades::EsRutaValida(QStringLiteral("/home/x")));
    EXPECT_TRUE(Utilidades::EsRutaValida(QStringLiteral("//servidor/recurso")));
    EXPECT_FALSE(Utilidades::EsRutaValida(QStringLiteral("::Equipo")));
    EXPECT_FALSE(Utilidades::EsRutaValida(QString()));
    EXPECT_FALSE(Utilidades::EsRutaValida(QStringLiteral("relativa/x")));
}

// Keeps apart two lists that are easily confused: the null list, which is no place at all, and the
// desktop, which is a real place with zero items.
TEST(SelectorItemIdListas, EscritorioNulaYComposicion)
{
    const ItemIdLista nula;
    const ItemIdLista escritorio = ItemIdLista::Escritorio();
    EXPECT_TRUE(nula.EsNula());
    EXPECT_FALSE(nula.EsEscritorio());
    EXPECT_TRUE(escritorio.EsEscritorio());
    EXPECT_EQ(escritorio.NumeroItems(), 0);
    EXPECT_TRUE(escritorio.CopiarItem(-1).EsEscritorio());
    // The flag decides what lies above the desktop: true stays on the desktop, false gives the
    // null list, which lets a walk upwards end.
    EXPECT_TRUE(escritorio.Padre(true).EsEscritorio());
    EXPECT_TRUE(escritorio.Padre(false).EsNula());

    const ItemIdLista tres = ItemIdLista::DeComponentes({"::equipo", "/", "etc"});
    const ItemIdLista uno = ItemIdLista::DeComponente("hosts");
    // Appends the items of the second list to the first, 3 + 1 = 4. Padre(false) takes the last
    // one off again, and a null first operand leaves the second unchanged.
    const ItemIdLista cuatro = ItemIdLista::Combinar(tres, uno);
    EXPECT_EQ(cuatro.NumeroItems(), 4);
    EXPECT_EQ(cuatro.Ultimo(), "hosts");
    EXPECT_EQ(ItemIdLista::Combinar(nula, uno), uno);
    EXPECT_EQ(cuatro.Padre(false), tres);
    EXPECT_TRUE(uno.Padre(false).EsEscritorio());
    // Positions count from 1, so 2 is "/" and not "etc". A position past the end, such as 9,
    // yields the last item.
    EXPECT_EQ(tres.CopiarItem(2), ItemIdLista::DeComponente("/"));
    EXPECT_EQ(tres.CopiarItem(9), ItemIdLista::DeComponente("etc"));
}

TEST(SelectorModeloArbol, AyudaDeLosNodos)
{
    ModeloArbolSelector arbol;
    // The cases hang below this node because a top-level node offers no tooltip, as the last check
    // confirms.
    NodoSelector *raiz = arbol.Agregar(nullptr, Nodo("Escritorio", "/raiz"));
    struct Caso
    {
        const char *texto;
        const char *etiqueta;
        const char *ayuda;
    };
    const Caso casos[] = {
        {"Equipo", "::Equipo", "Equipo"},
        {"datos", "ED:///srv/app/datos", "Especial: /srv/app/datos"},
        {"App", "@QZ@/opt/app", "/opt/app"},
        {"x", "/home/x", "/home/x"},
    };
    for (const Caso &c : casos) {
        NodoSelector *nodo = arbol.Agregar(raiz, Nodo(c.texto, c.etiqueta));
        EXPECT_EQ(arbol.data(arbol.Indice(nodo), Qt::ToolTipRole).toString(), c.ayuda);
    }
    // A top-level node changes nothing.
    EXPECT_FALSE(arbol.data(arbol.Indice(raiz), Qt::ToolTipRole).isValid());
}

TEST(SelectorModeloArbol, UnNodoSinCasillaNoOfreceNingunaNiSeDejaPulsar)
{
    ModeloArbolSelector arbol;
    int pulsaciones = 0;
    // Counts the presses and returns true, which setData passes on as its own result. The callback
    // leaves the node's state alone.
    arbol.alPulsarCasilla = [&](NodoSelector *) { return ++pulsaciones > 0; };
    NodoSelector *sin = arbol.Agregar(nullptr, Nodo("Escritorio"));
    NodoSelector *con = arbol.Agregar(sin, Nodo("x", "/x", MarcaParcial));
    EXPECT_FALSE(arbol.data(arbol.Indice(sin), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(arbol.flags(arbol.Indice(sin)).testFlag(Qt::ItemIsUserCheckable));
    // Refused before the callback is reached; the count of 1 further down comes from the node with
    // a box alone.
    EXPECT_FALSE(arbol.setData(arbol.Indice(sin), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(arbol.data(arbol.Indice(con), Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    EXPECT_TRUE(arbol.setData(arbol.Indice(con), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(pulsaciones, 1);
    // A node that may have children asks for them once the view wants them.
    NodoSelector hoja = Nodo("y", "/x/y", MarcaNo);
    // Makes hasChildren true while no child exists yet, so the view can offer to expand the node.
    hoja.tieneHijos = true;
    NodoSelector *perezoso = arbol.Agregar(con, std::move(hoja));
    int pedidos = 0;
    // The callback has to call MarcarCargado. Here it adds no children, and that mark by itself
    // makes canFetchMore false, so a node is not asked again even when it turns out empty.
    arbol.alPedirHijos = [&](NodoSelector *n) {
        ++pedidos;
        arbol.MarcarCargado(n);
    };
    EXPECT_TRUE(arbol.hasChildren(arbol.Indice(perezoso)));
    EXPECT_TRUE(arbol.canFetchMore(arbol.Indice(perezoso)));
    arbol.fetchMore(arbol.Indice(perezoso));
    EXPECT_FALSE(arbol.canFetchMore(arbol.Indice(perezoso)));
    EXPECT_EQ(pedidos, 1);
}

TEST(SelectorModeloLista, MarcarTodasRespetaLasFilasSinCasilla)
{
    ModeloListaSelector lista;
    lista.EstablecerColumnas(RellenoShell::ColumnasSistemaArchivos());
    lista.Agregar({Fila("a", 2), Fila("enlace", 1), Fila("b", 3)});
    // Returns how many rows it set: the unchecked and the partial one, 2 of 3. The row in state 1
    // has no box and is neither changed nor counted.
    EXPECT_EQ(lista.EstablecerEstadoTodas(4), 2);
    EXPECT_EQ(lista.Fila(0).estado, 4);
    EXPECT_EQ(lista.Fila(1).estado, 1);
    EXPECT_EQ(lista.Fila(2).estado, 4);
    EXPECT_FALSE(lista.data(lista.index(1, 0), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(lista.setData(lista.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(lista.headerData(1, Qt::Horizontal).toString(), "Tamaño");
    // The alignment value may carry vertical flags as well, so the test masks out the
    // right-alignment bit before comparing.
    EXPECT_EQ(lista.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
}

TEST(SelectorModeloLista, OrdenaUnaVezPorElTextoSinMirarMayusculas)
{
    ModeloListaSelector lista;
    lista.EstablecerColumnas(RellenoShell::ColumnasSistemaArchivos());
    lista.Agregar({Fila("beta", 2, {"9KB"}), Fila("Alfa", 2, {"10KB"}), Fila("gamma", 2, {"1KB"})});
    // The second argument selects descending order; false puts Alfa first.
    lista.OrdenarPorTexto(0, false);
    EXPECT_EQ(lista.Texto(0, 0), "Alfa");
    EXPECT_EQ(lista.Texto(2, 0), "gamma");
    // Sizes sort as texts, as the column shows them.
    lista.OrdenarPorTexto(1, true);
    // Compared character by character, "9" comes above "1", and "1KB" above "10KB" because K
    // follows 0. Descending order is thus 9KB, 1KB, 10KB, with the largest size last.
    EXPECT_EQ(lista.Texto(0, 1), "9KB");
    EXPECT_EQ(lista.Texto(2, 1), "10KB");
    // A row added later stays where it was put.
    lista.Agregar({Fila("aaa")});
    EXPECT_EQ(lista.Texto(3, 0), "aaa");
}
