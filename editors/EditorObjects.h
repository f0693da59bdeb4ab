// The drawing objects a document holds, in one place: the text frames, the customer barcode, the
// free objects (pictures, texts, figures, QR codes), and the design's background and sender block.
#pragma once

#include <cstdint>

#include "AdditionRect.h"
#include "AddressRect.h"
#include "BackImage.h"
#include "BarRect.h"
#include "CorpRect.h"
#include "FigureRect.h"
#include "IllustRect.h"
#include "NameRect.h"
#include "PosRect.h"
#include "SenderRect.h"
#include "WordRect.h"
