#pragma once

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QString;
class QWidget;

// The copy-method, cipher and retention groups as both the copy tab and the
// settings dialog show them: the same controls with their texts and design
// names (objectName), made in the same order. Each window lays them out its
// own way and names what it words or names differently.
class GruposAjustesCopia
{
public:
    // "Método de Copia".
    struct Metodo
    {
        QRadioButton *completo = nullptr; // Option1
        QRadioButton *diferencial = nullptr; // Option2
        QLabel *cuando = nullptr; // Label26
        QLabel *tamano = nullptr; // Label1(1)
        QLineEdit *porcentaje = nullptr; // Text13
        QLabel *delCompleto = nullptr; // Label1(2)
        QLabel *trasCopias = nullptr; // Label1(3)
        QLineEdit *copias = nullptr; // Text20, at most three digits
    };
    static Metodo CrearMetodo(QWidget *padre);

    // "Algoritmo criptográfico"; the windows word the AES choices
    // differently.
    struct Cifrado
    {
        QRadioButton *aes256 = nullptr; // Option4
        QRadioButton *aes128 = nullptr; // Option3
        QRadioButton *tripleDes = nullptr; // Option5 "Triple DES"
    };
    static Cifrado CrearCifrado(QWidget *padre, const QString &textoAes256, const QString &textoAes128);

    // "Mantenimiento de archivos": how many copies a catalogue keeps. The
    // windows word the line's end differently and name its labels their
    // own way (an empty name leaves a label unnamed).
    struct Mantenimiento
    {
        QLabel *titulo = nullptr; // "Número de copias", in bold
        QLabel *maximo = nullptr; // "Mantener un máximo de"
        QLineEdit *copias = nullptr; // Text19, at most three digits
        QLabel *tras = nullptr;
    };
    struct NombresMantenimiento
    {
        const char *titulo;
        const char *maximo;
        const char *tras;
    };
    static Mantenimiento CrearMantenimiento(
        QWidget *padre, const NombresMantenimiento &nombres, const QString &textoTras);

    // The retention policy, kept though never shown.
    struct Retencion
    {
        QRadioButton *desactivar = nullptr; // Option11
        QRadioButton *inmediato = nullptr; // Option10
        QRadioButton *trasCopias = nullptr; // Option12
        QLineEdit *copias = nullptr; // Text14
        QCheckBox *borrados = nullptr;
        QCheckBox *quitados = nullptr;
    };
    // The two boxes carry each window's own names.
    static Retencion CrearRetencion(QWidget *padre, const QString &nombreBorrados, const QString &nombreQuitados);
};
