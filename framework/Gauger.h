#pragma once

// The window of the progress gauge: a tacho dial with a needle, the elapsed
// time, the current record number and a break button; or, as a text box, a
// framed message. The module GAUGE drives it; nothing else shows it.
//
// Places are given in twips; the dial and the needle use a drawing scale of
// their own, DrawingUnit twips per unit, fixed to the window's top left.

#include <QLabel>
#include <QWidget>

class QFrame;
class QPushButton;
class QRadioButton;

// The dial picture, stretched over the whole window.
class GaugeDial : public QWidget {
    Q_OBJECT
public:
    explicit GaugeDial(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A straight line between two points in drawing units; takes no mouse input.
class GaugeLine : public QWidget {
    Q_OBJECT
public:
    explicit GaugeLine(QWidget *parent = nullptr);

    double X1() const { return m_x1; }
    double Y1() const { return m_y1; }
    double X2() const { return m_x2; }
    double Y2() const { return m_y2; }
    void setStart(double x, double y);
    void setEnd(double x, double y);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
};

class Gauger : public QWidget {
    Q_OBJECT
public:
    static constexpr int DrawingUnit = 12;  // twips
    static constexpr int TachoWidth = 5580, TachoHeight = 3600;  // twips
    static constexpr int TextWidth = 5600, TextHeight = 1400;

    explicit Gauger(QWidget *parent = nullptr);

    // The window's size in twips; the dial and the needle follow it.
    void setSizeTwips(int width, int height);
    // Pixels of a length in twips, and of a point in drawing units.
    static int twipsToPixels(double twips);
    static QPointF unitsToPixels(double x, double y);

    // Lets the next close request through (the module unloads the window).
    void allowClose() { m_closing = true; }

    GaugeDial *TachoBild;
    GaugeLine *Line1;
    QLabel *UsedTimeLab;
    QLabel *UsedTime;
    QLabel *UsedRecordsLab;
    QLabel *UsedRecords;
    QPushButton *BMBreak;
    QRadioButton *UserBreak;
    QFrame *DisplayFrame;
    QLabel *DisplayLab;

protected:
    // The window has no close button; a close request from the window
    // manager counts as a click on the break button.
    void closeEvent(QCloseEvent *event) override;

private:
    void place(QWidget *w, int left, int top, int width, int height);

    bool m_closing = false;
};
