# Sources of the shop units (webservice access, stock, images, element reads).
