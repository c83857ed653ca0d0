#pragma once

#include <QString>

#include <memory>

namespace nuvex {

// What a restore does with the files it rebuilds: where they go (their
// original places, or the same folder structure under a base folder),
// whether an existing file is overwritten only after asking, and whether the
// recorded permissions and modification moment are given back.
//
// A new object restores to the original places, asks before overwriting and
// keeps attributes and dates, as the options dialog offers at first.
class OpcionesRestauracion
{
public:
    bool UbicacionesOriginales() const { return m_ubicacionesOriginales; }
    void setUbicacionesOriginales(bool valor) { m_ubicacionesOriginales = valor; }
    bool UsarCarpetaBase() const { return m_usarCarpetaBase; }
    void setUsarCarpetaBase(bool valor) { m_usarCarpetaBase = valor; }
    bool AvisarSobrescribir() const { return m_avisarSobrescribir; }
    void setAvisarSobrescribir(bool valor) { m_avisarSobrescribir = valor; }
    bool ConservarAtributos() const { return m_conservarAtributos; }
    void setConservarAtributos(bool valor) { m_conservarAtributos = valor; }
    bool ConservarFechas() const { return m_conservarFechas; }
    void setConservarFechas(bool valor) { m_conservarFechas = valor; }
    // Kept as given, whichever place is chosen; used only with UsarCarpetaBase.
    QString CarpetaBase() const { return m_carpetaBase; }
    void setCarpetaBase(const QString &carpeta) { m_carpetaBase = carpeta; }

    // True when the files go under CarpetaBase: UsarCarpetaBase is set and
    // UbicacionesOriginales is not (both set, or neither, means the original
    // places, the choice the dialog starts with).
    bool RestaurarEnCarpetaBase() const { return m_usarCarpetaBase && !m_ubicacionesOriginales; }

private:
    bool m_ubicacionesOriginales = true;
    bool m_usarCarpetaBase = false;
    bool m_avisarSobrescribir = true;
    bool m_conservarAtributos = true;
    bool m_conservarFechas = true;
    QString m_carpetaBase;
};

using OpcionesRestauracionPtr = std::shared_ptr<OpcionesRestauracion>;

} // namespace nuvex
