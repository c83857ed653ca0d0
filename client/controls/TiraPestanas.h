#pragma once

#include <QRect>
#include <QStringList>
#include <QWidget>

class QFrame;
class QTabBar;

// A tab strip without pages: the tabs along the top and a framed area below
// them, its client area, over which the owner lays the panels the selected
// tab brings to the front. Click is raised whenever the selected tab
// changes, by the user or by code.
class TiraPestanas : public QWidget
{
    Q_OBJECT
public:
    TiraPestanas(const QString &nombre, const QStringList &pestanas, QWidget *parent);

    QTabBar *Barra() const { return m_barra; }
    // 1-based, as the tab strip counts.
    int Seleccionada() const;
    void Seleccionar(int indice);
    // The client area in the parent's coordinates.
    QRect AreaCliente() const;

signals:
    void Click();

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    QTabBar *m_barra;
    QFrame *m_marco;
};
