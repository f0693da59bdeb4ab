// The drawing objects a document holds, in one place: the text frames, the customer barcode, the
// free objects (pictures, texts, figures, QR codes), and the design's background and sender block.
#pragma once

#include <cstdint>

#include "printmodel/AdditionRect.h"
#include "printmodel/AddressRect.h"
#include "printmodel/BackImage.h"
#include "printmodel/BarRect.h"
#include "printmodel/CorpRect.h"
#include "printmodel/FigureRect.h"
#include "printmodel/IllustRect.h"
#include "printmodel/NameRect.h"
#include "printmodel/PosRect.h"
#include "printmodel/SenderRect.h"
#include "printmodel/WordRect.h"
