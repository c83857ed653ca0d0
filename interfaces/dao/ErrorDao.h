/*
 * Carries one database failure to the caller as a number to branch on and a text to show. The text
 * is held twice: the base class keeps it as UTF-8 for what(), the member as the QString it came
 * in.
 */
#pragma once

#include <QString>

#include <stdexcept>

namespace dao {

// A failing database call raises this in the caller, as the DAO layer did.
class ErrorDao : public std::runtime_error
{
public:
    // Any int is accepted, without a check against the constants below. A handler that catches
    // std::exception gets the accented text from what() in UTF-8.
    ErrorDao(int numero, const QString &descripcion)
        : std::runtime_error(descripcion.toStdString())
        , m_numero(numero)
        , m_descripcion(descripcion)
    {
    }
    // The numbers raised, as the DAO layer numbered the same failures.
    static constexpr int ErrorGeneral = 3000;
    // Recordset raises this once Fin() holds, on reading a field as well as on moving on.
    static constexpr int SinRegistroActual = 3021;
    static constexpr int ClaveDuplicada = 3022;
    static constexpr int ArchivoNoEncontrado = 3024;
    static constexpr int DiscoLleno = 3026;
    static constexpr int SoloLectura = 3027;
    static constexpr int ErrorEntradaSalida = 3043;
    static constexpr int BaseDatosDanada = 3049;
    static constexpr int NoSePuedeAbrir = 3051;
    static constexpr int ParametrosIncorrectos = 3061;
    static constexpr int ErrorSintaxis = 3075;
    static constexpr int TablaNoEncontrada = 3078;
    static constexpr int NombreNoValido = 3125;
    static constexpr int TextoTrasInstruccion = 3142;
    static constexpr int CampoDuplicado = 3191;
    static constexpr int BaseDatosExiste = 3204;
    static constexpr int TipoCampoNoValido = 3259;
    static constexpr int Bloqueada = 3260;
    static constexpr int ElementoNoEncontrado = 3265;
    static constexpr int CampoRequerido = 3314;
    static constexpr int TipoNoAdmitido = 3464;

    int Numero() const { return m_numero; }
    QString Descripcion() const { return m_descripcion; }

private:
    int m_numero;
    QString m_descripcion;
};

} // namespace dao
