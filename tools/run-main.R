# The main job of `make run`: shows that the installed package works.
library(Velmora)
vlm <- new(VLMInterface)
cat("Velmora core version:", vlm$get_vlm_core_version(), "\n")
