#pragma once

#include "client/workspace/EditorCatalogo.h"
#include "client/workspace/IEditorCatalogo.h"

#include <QObject>
#include <QString>

class frm_Principal;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The copy tab of the main window: the catalogue editor the window owns.
// It puts the settings frames into the window's PictScrClient, wires the
// tab's controls (Combo1, Text1, TabStrip2, SelectorArchivos1 and the
// frames) and answers the toolbar buttons 0, 1, 2 and 6 and their menu
// items. The work without widgets is EditorCatalogo's; this class moves
// values between it and the controls.
//
// The unsaved mark is the editor's own flag, shown as the Enabled state of
// the save button sscommand1(2) and of mnu_guardar. The controls report
// their edits through their change signals, which code changes raise as
// well: showing a catalogue sets the mark while it fills the controls and
// clears it at the end.
class PestanaCopia : public QObject, public IEditorCatalogo
{
    Q_OBJECT
public:
    // Builds the frames into `ventana`'s settings panel; before Form_Load,
    // which writes Label9.
    PestanaCopia(frm_Principal &ventana, SesionBqz &sesion);
    ~PestanaCopia() override;

    // --- IEditorCatalogo -----------------------------------------------------
    void ProgramarCopia() override;
    void NuevoCatalogo(bool forzar) override;
    bool GuardarCatalogo() override;
    void EliminarCatalogo() override;
    void PestanaInterna() override;
    bool SinGuardar() const override;

    // --- The tab's operations ----------------------------------------------
    // Opens the named catalogue and shows it. True.
    bool AbrirCatalogo(const QString &nombre);
    void MostrarCatalogo();
    void MostrarResumenProgramacion();
    void HabilitarDiferencial(bool habilitar);
    // "Borrar tarea".
    void BorrarTarea();

    // The controls as values, and back.
    EditorCatalogo::Ajustes LeerAjustes() const;
    void MostrarAjustes(const EditorCatalogo::Ajustes &ajustes);

    const EditorCatalogo &Editor() const { return m_editor; }

    // --- Controls of the settings panel, named as on the form -------------
    QGroupBox *FrameProgramacion = nullptr;
    QLabel *Label10 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *Command6 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QLabel *Label26 = nullptr;
    QLabel *Label1_1 = nullptr;
    QLabel *Label1_2 = nullptr;
    QLabel *Label1_3 = nullptr;
    QLineEdit *Text13 = nullptr;
    QLineEdit *Text20 = nullptr;
    QRadioButton *Option3 = nullptr;
    QRadioButton *Option4 = nullptr;
    QRadioButton *Option5 = nullptr;
    QLineEdit *Text19 = nullptr;
    QLabel *Label9 = nullptr;
    QCheckBox *Check6 = nullptr;
    QGroupBox *Picture10 = nullptr;
    QRadioButton *Option10 = nullptr;
    QRadioButton *Option11 = nullptr;
    QRadioButton *Option12 = nullptr;
    QLineEdit *Text14 = nullptr;
    QCheckBox *Check1 = nullptr;
    QCheckBox *Check2 = nullptr;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void CrearMarcos(QWidget *cliente);
    void Conectar();
    void Combo1_Click(int indice);
    void Text1_Change();
    void SelectorArchivos1_HayCambios(qint32 carpetas, qint32 archivos, double tamano);
    void TabStrip2_Click();
    // The focus-out check of Text13, Text14, Text19 and Text20.
    void ComprobarCampo(QLineEdit *caja);
    QLineEdit *CajaDe(EditorCatalogo::Campo campo) const;
    // The combo back on the catalogue shown, without raising its Click.
    void ReponerCombo();
    // The mark and the delete button from the editor's state, and the
    // window's Catalogo and Programacion from the editor's.
    void ReflejarEstado();
    void EstablecerMarca(bool sinGuardar);
    // A toolbar button of the copy tab and its menu item.
    void HabilitarBotonCopia(int indice, QAction *menu, bool habilitado);
    void MarcarCambio();
    // What the window holds now: its database, catalogue folder and
    // applications.
    void ActualizarEntorno();
    // The selector's catalogue becomes the one the editor saves.
    void TomarDelSelector();
    // A save through the editor (the save itself, or its question) with the
    // controls' values; where it stopped at a box, the focus goes there.
    bool Guardar(bool (EditorCatalogo::*orden)(const EditorCatalogo::Ajustes &));
    // The save question: true when the caller may go on.
    bool PreguntarGuardar();

    frm_Principal &m_ventana;
    SesionBqz &m_sesion;
    EditorCatalogo m_editor;
    bool m_creandoCatalogo = false;
    bool m_comprobando = false;
    // The height the settings frames take in PictScrClient, pixels.
    int m_altoMarcos = 0;
};
