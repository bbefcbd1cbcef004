// The pictures the dialogs show, drawn by the program's own score drawing so that they
// look like the score: the note values beside the lesson dialog's check boxes, the key
// signatures of the options dialog and the about box's harmonica.
#pragma once

#include <QImage>
#include <QStringView>

namespace qh {

// Size of a key-signature picture of the options dialog.
inline constexpr int KeyPictureWidth = 76;
inline constexpr int KeyPictureHeight = 52;
// Size of the about box's picture.
inline constexpr int AboutPictureWidth = 206;
inline constexpr int AboutPictureHeight = 309;

// Height of a note-value picture of the lesson dialog; the thirty-second's is taller.
inline constexpr int NoteValuePictureHeight = 37;
inline constexpr int NoteValuePictureTallHeight = 43;

// Every picture is made for `ratio` device pixels a pixel (the screen's): its sizes below
// are in the dialog's pixels, the image has `ratio` times as many and says so
// (QImage::devicePixelRatio), so that it is drawn sharp on a screen of high resolution.

// A note of that duration text ("2.", "4", ... "32") as the score draws it, with its stem
// up, cropped to what was drawn and scaled to its height: black on transparent.
QImage NoteValuePicture(QStringView duration, qreal ratio = 1);

// A five-line staff with the treble clef and the key signature of `tune` (sharps when
// positive, flats when negative), 76 x 52, on white. Drawn at twice the size with the
// score's clef and key-signature code, then scaled down.
QImage KeySignaturePicture(int tune, qreal ratio = 1);
// The same drawing before it is scaled down: twice the size, black on white, as the score
// draws its staff, clef and key signature.
QImage KeySignatureDrawing(int tune);

// The about box's picture, 206 x 309: a chromatic harmonica under the opening of the tune
// the box plays.
QImage AboutPicture(qreal ratio = 1);

}  // namespace qh
