// placeholder until the imaging layer lands
